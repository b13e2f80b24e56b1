// Decimal text to numbers: what is accepted, what is rejected and with which
// message, and a seeded random run against the C library's own conversion.
#include <gtest/gtest.h>

#include <QString>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <random>

#include "DecimalConversion.h"

namespace {

// Checks the conversions against fixed tables, then checks TextToFloat against strtod on random
// texts. The two functions report bad input differently: TextToFloat throws a ConversionError that
// quotes the text, while TextToIntDef returns the fallback its caller passed. For the random run
// ReferenceAccepts supplies both the verdict and the value, so a change to what TextToFloat trims
// or refuses has to be made there as well.
TEST(TextToFloat, AcceptedTexts)
{
    struct Case {
        const char* text;
        double value;
    };
    // Values are compared exactly, without a tolerance. At the edges, 1e-400 underflows and is
    // accepted as 0, and the largest finite double still passes, whereas 1e999 is among the
    // rejected texts below.
    const Case cases[] = {
        {"440", 440.0},     {"0.44", 0.44},    {"1e3", 1000.0},    {"1E+3", 1000.0},  {"  12.5  ", 12.5},
        {"\t7\t", 7.0},     {"-5", -5.0},      {"+5", 5.0},        {"0", 0.0},        {".5", 0.5},
        {"5.", 5.0},        {"2.5e-3", 0.0025}, {"-1.5E2", -150.0}, {"1e-400", 0.0},   {"00012", 12.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        // As a Japanese input method types them: full width, the ideographic
        // space, the minus sign.
        {"６０", 60.0},     {"－１．５", -1.5}, {"−２", -2.0},     {"＋３", 3.0},     {"　１２．５　", 12.5},
        {"１Ｅ＋３", 1000.0}, {"２．５ｅ－３", 0.0025}, {"4４0．５", 440.5},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(TextToFloat, RejectedTextsNameThemselves)
{
    const char* cases[] = {"",    " ",    "abc",   "inf",  "-inf",  "nan", "NaN",  "0x1p3", "1e",  "1e+",
                           "e5",  ".",    "-",     "+-1",  "1 2",   "1..2", "1.2.3", "12a",   "a12", "1e5.5",
                           "1e999", "-1e999", "440Hz", "--1",   "1,5,",
                           // Full width reads as ASCII, and these are no numbers in ASCII either.
                           "４４０ｋ", "１２ａ", "４　４", "－－１", "ー１", "１。５", "２²", "①", "三"};
    for (const char* text : cases) {
        try {
            TextToFloat(QString::fromUtf8(text));
            // Not fatal, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted: '" << text << "'";
        } catch (const ConversionError& error) {
            // The message quotes the text as typed, not its folded form: ４４０ｋ stays full width in
            // it.
            EXPECT_EQ(error.Message(), QStringLiteral("'%1' は浮動小数点数ではありません").arg(QString::fromUtf8(text)));
        }
    }
}

TEST(TextToFloat, MessageHoldsTheTextExactly)
{
    try {
        TextToFloat(QStringLiteral("abc"));
        FAIL();
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8("'abc' は浮動小数点数ではありません"));
        // what() carries the same message as UTF-8 bytes, for callers that know only the standard
        // exception interface.
        EXPECT_STREQ(error.what(), "'abc' は浮動小数点数ではありません");
    }
}

TEST(TextToIntDef, IntegersOrTheFallback)
{
    EXPECT_EQ(TextToIntDef(QStringLiteral("11025"), 0), 11025);
    EXPECT_EQ(TextToIntDef(QStringLiteral(" 16 "), 0), 16);
    EXPECT_EQ(TextToIntDef(QStringLiteral("-3"), 0), -3);
    EXPECT_EQ(TextToIntDef(QStringLiteral(""), 11025), 11025);
    EXPECT_EQ(TextToIntDef(QStringLiteral("16.5"), 16), 16);
    EXPECT_EQ(TextToIntDef(QStringLiteral("x"), 42), 42);
    // Too large for a 32-bit int: the fallback comes back, not a wrapped or clamped value.
    EXPECT_EQ(TextToIntDef(QStringLiteral("99999999999"), 7), 7);
    EXPECT_EQ(TextToIntDef(QStringLiteral("１１０２５"), 0), 11025);
    EXPECT_EQ(TextToIntDef(QStringLiteral("　１６　"), 0), 16);
    EXPECT_EQ(TextToIntDef(QStringLiteral("－３"), 0), -3);
    // With 7 as the fallback, a result of 7 shows that the fraction was refused and not cut down
    // to 16.
    EXPECT_EQ(TextToIntDef(QStringLiteral("１６．５"), 7), 7);
    EXPECT_EQ(TextToIntDef(QStringLiteral("１６ｘ"), 42), 42);
}

// The reference: strtod in the "C" locale must read the blank-trimmed text
// whole, and the text must be none of the forms we refuse on purpose
// (infinity, NaN, hexadecimal).
bool ReferenceAccepts(const std::string& text, double& value)
{
    const auto first = text.find_first_not_of(" \t");
    // Blanks alone are no number, and the substr below needs a first character to start from.
    if (first == std::string::npos) return false;
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    for (char c : trimmed) {
        // Infinity, NaN and hexadecimal each need one of these letters, and no plain decimal
        // number contains any of them.
        if (c == 'x' || c == 'X' || c == 'i' || c == 'I' || c == 'n' || c == 'N') return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(trimmed.c_str(), &end);
    // The trimmed text is not empty, so when strtod reads nothing, end points at its first
    // character and the test fails. The infinity check refuses overflow such as 1e999, while
    // underflow to 0 passes.
    return *end == '\0' && !std::isinf(value);
}

TEST(TextToFloat, RandomTextsAgreeWithTheReference)
{
    // strtod follows the numeric locale. With a comma as separator it would stop at the point in
    // 1.5 and refuse the text.
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937 random(424242);
    // Forty of the 53 characters are digits, so that enough of the random texts turn out to be
    // numbers.
    const std::string alphabet = "0123456789012345678901234567890123456789+-.eE  \txinaf";
    int accepted = 0;
    for (int run = 0; run < 200000; ++run) {
        // One to 12 characters, never empty.
        std::string text(1 + random() % 12, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        double expected = 0.0;
        const bool shouldAccept = ReferenceAccepts(text, expected);
        try {
            const double got = TextToFloat(QString::fromLatin1(text));
            ASSERT_TRUE(shouldAccept) << "accepted '" << text << "'";
            ASSERT_EQ(got, expected) << text;
            ++accepted;
        } catch (const ConversionError&) {
            ASSERT_FALSE(shouldAccept) << "rejected '" << text << "'";
        }
    }
    EXPECT_GT(accepted, 1000) << "the run must reach the accepting paths";
}

}  // namespace
