// kalvo-render's values in full width: the shared table of foldings, bytes
// that are not UTF-8, and whole command lines against their ASCII twins (the
// same request, or the same message naming the argument as it was typed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FullWidth.h"
#include "FullWidthCases.h"
#include "ToneArguments.h"

namespace {

using Args = std::vector<std::string>;

// A row that folds wrongly is reported with its typed text, and the rows after it still run.
TEST(FoldFullWidthUtf8, TheSharedTable)
{
    for (const FullWidthCase& c : kFullWidthCases) EXPECT_EQ(FoldFullWidthUtf8(c.typed), c.read) << c.typed;
}

// Only a complete, well-formed sequence may be folded: U+FF14 arrives as ef bc 94 and becomes the
// single byte '4' (0x34). Bytes that form no such sequence must come out unchanged and must not
// swallow the good character that follows them.
TEST(FoldFullWidthUtf8, BytesOutsideUtf8StayAsTheyAre)
{
    struct Case {
        std::string typed;
        std::string read;
    };
    // Literals are split as "\xef\xbc" "4" because a hex escape takes every hex digit after it, so
    // "\xbc4" would be one escape too large for a char. The last row gives its length, 3, because
    // a string built from the bare literal would end at its zero byte.
    const Case cases[] = {
        {"\xef\xbc", "\xef\xbc"},                   // a full-width form cut short at the end
        {"\xef\xbc" "4", "\xef\xbc" "4"},           // ... or by an ASCII character
        {"\xef\xbc\xef\xbc\x94", "\xef\xbc" "4"},   // ... and a whole one after it
        {"\xef\xbc\x94\xff", "4\xff"},              // a stray byte after a full-width digit
        {"\xf0\xef\xbc\x94", "\xf0" "4"},           // a four-byte lead with no continuation
        {"\xe0\x80\xb1", "\xe0\x80\xb1"},           // '1' overlong in three bytes
        {"\xc0\xb1", "\xc0\xb1"},                   // '1' overlong in two
        {"\xed\xa0\x80", "\xed\xa0\x80"},           // an encoded surrogate
        {"\xbc\x94", "\xbc\x94"},                   // continuation bytes alone
        {std::string("\xef\xbc\x00", 3), std::string("\xef\xbc\x00", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(FoldFullWidthUtf8(c.typed), c.read) << c.typed;
}

// Compares with no tolerance, since folded text equal to the ASCII text leaves no room for a
// different number. The size check is an ASSERT, which returns from this helper before the loop
// could index past the shorter list; the caller carries on with its next case.
void ExpectSameRequest(const RenderRequest& got, const RenderRequest& expected)
{
    EXPECT_EQ(got.rate, expected.rate);
    EXPECT_EQ(got.bits, expected.bits);
    EXPECT_EQ(got.duration, expected.duration);
    EXPECT_EQ(got.amp, expected.amp);
    EXPECT_EQ(got.absolute, expected.absolute);
    EXPECT_EQ(got.fadeSeconds, expected.fadeSeconds);
    EXPECT_EQ(got.output, expected.output);
    ASSERT_EQ(got.tones.size(), expected.tones.size());
    for (std::size_t i = 0; i < got.tones.size(); ++i) {
        EXPECT_EQ(got.tones[i].frequency, expected.tones[i].frequency) << "tone " << i;
        EXPECT_EQ(got.tones[i].ratio, expected.tones[i].ratio) << "tone " << i;
    }
}

TEST(ParseArguments, FullWidthValuesGiveTheRequestOfTheirAsciiForms)
{
    struct Case {
        Args fullWidth;
        Args ascii;
    };
    // Only the values are full width, also behind the '=' of --rate=. The minus comes as two
    // different characters, U+FF0D in －６ｄＢ and U+2212 in −３ｄＢ, and both must read as '-'.
    const Case cases[] = {
        {{"-r", "２２０５０", "-b", "８", "-d", "３００ｍｓ", "-a", "８０％", "４４０", "０．８８ｋＨｚ：５０％",
          "１３２０．２５Ｈｚ：－６ｄＢ"},
         {"-r", "22050", "-b", "8", "-d", "300ms", "-a", "80%", "440", "0.88kHz:50%", "1320.25Hz:-6dB"}},
        {{"-d", "０．２５", "-a", "−３ｄＢ", "--fade", "２０", "Ｃ＃５", "Ｂｂ３：０．３", "--harmonics", "４"},
         {"-d", "0.25", "-a", "-3dB", "--fade", "20", "C#5", "Bb3:0.3", "--harmonics", "4"}},
        {{"--rate=１６０００", "--duration=１ｓ", "--just", "ａ４", "１Ｅ３：－１２ｄＢ", "--", "２．５ｅ２"},
         {"--rate=16000", "--duration=1s", "--just", "a4", "1E3:-12dB", "--", "2.5e2"}},
        {{"--absolute", "-a", "＋０．５", "１００：１", "２００：２５．５％"},
         {"--absolute", "-a", "+0.5", "100:1", "200:25.5%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascii.back());
        Args fullWidth = c.fullWidth;
        Args ascii = c.ascii;
        // The output goes in front because the third case contains "--", after which -o would by
        // convention no longer count as an option.
        for (Args* args : {&fullWidth, &ascii}) args->insert(args->begin(), {"-o", "x.wav"});
        ExpectSameRequest(ParseArguments(fullWidth), ParseArguments(ascii));
    }
}

TEST(ParseArguments, NamesAreTakenAsTheyAre)
{
    // A file name is the user's, whatever its characters; an option is ASCII.
    EXPECT_EQ(ParseArguments({"440", "-o", "４４０.wav"}).output, "４４０.wav");
    try {
        ParseArguments({"440", "－ｏ", "x.wav"});
        ADD_FAILURE() << "a full-width option was taken";
    } catch (const UsageError& error) {
        EXPECT_NE(error.message.find("'－ｏ'"), std::string::npos) << error.message;
    }
}

// Turns the outcome into text so that two command lines can be compared. An accepted line yields
// "(accepted)", which holds no quoted argument, so a case that parses by mistake fails the
// searches in the tests below.
std::string MessageOf(const Args& args)
{
    try {
        ParseArguments(args);
    } catch (const UsageError& error) {
        return error.message;
    }
    return "(accepted)";
}

// Builds the expected message from the ASCII run: '440k' in that message is exchanged for '４４０ｋ',
// and the full-width run must give exactly the result. The wording itself is not pinned here, only
// that both spellings share it.
TEST(ParseArguments, FullWidthNonNumbersGetTheMessageOfTheirAsciiForms)
{
    struct Case {
        const char* fullWidth;
        const char* ascii;
        Args around;  // the other arguments; the value replaces "@"
    };
    const Case cases[] = {
        {"４４０ｋ", "440k", {"@"}},
        {"４４０ｘＨｚ", "440xHz", {"@"}},
        {"４４０　", "440 ", {"@"}},  // a space is no part of a number, in either width
        {"４４０：１５０％", "440:150%", {"@"}},
        {"Ｈ４", "H4", {"@"}},
        {"Ｃ９", "C9", {"@"}},
        {"－４４０", "-440", {"@"}},
        {"５５１２．５", "5512.5", {"@"}},
        {"４４．１", "44.1", {"440", "-r", "@"}},
        {"１２", "12", {"440", "-b", "@"}},
        {"ｆ１６", "f16", {"440", "-b", "@"}},
        {"２ｗｋ", "2wk", {"440", "-d", "@"}},
        {"１：６０", "1:60", {"440", "-d", "@"}},
        {"ｓａｗ：０", "saw:0", {"@"}},
        {"−１", "-1", {"440", "-d", "@"}},
        {"１．５", "1.5", {"440", "-a", "@"}},
        {"−５", "-5", {"440", "--fade", "@"}},
        {"２１", "21", {"440", "--harmonics", "@"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascii);
        Args fullWidth = c.around;
        Args ascii = c.around;
        for (std::size_t i = 0; i < c.around.size(); ++i) {
            if (c.around[i] == "@") {
                fullWidth[i] = c.fullWidth;
                ascii[i] = c.ascii;
            }
        }
        for (Args* args : {&fullWidth, &ascii}) args->insert(args->begin(), {"-o", "x.wav"});
        std::string expected = MessageOf(ascii);
        // The quotes are part of the search, so a short value such as 12 cannot match digits
        // elsewhere in the message. Only the first quoted occurrence is exchanged.
        const std::string quoted = std::string("'") + c.ascii + "'";
        const std::size_t at = expected.find(quoted);
        ASSERT_NE(at, std::string::npos) << expected;
        expected.replace(at, quoted.size(), std::string("'") + c.fullWidth + "'");
        EXPECT_EQ(MessageOf(fullWidth), expected);
    }
}

TEST(ParseArguments, BytesThatAreNotUtf8AreStillRefusedAndShown)
{
    struct Case {
        Args args;
        const char* shown;
    };
    // Undecodable bytes must appear as visible text, a backslash, an x and two hex digits, hence
    // the doubled backslashes. The full-width digits around them stay as typed instead of folded.
    const Case cases[] = {
        {{"４\xff４０"}, "'４\\xff４０'"},
        {{"\xef\xbc" "４０"}, "'\\xef\\xbc４０'"},
        {{"440", "-d", "０．\xe0\x80\xb5"}, "'０．\\xe0\\x80\\xb5'"},  // an overlong '5'
    };
    for (const Case& c : cases) {
        Args args = c.args;
        args.insert(args.begin(), {"-o", "x.wav"});
        const std::string message = MessageOf(args);
        EXPECT_NE(message.find(c.shown), std::string::npos) << message;
    }
}

}  // namespace
