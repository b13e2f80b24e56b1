// Files the reader must refuse, each with the line and the message the window
// shows, and files written by hand that it must take.
#include <gtest/gtest.h>

#include <string>

#include "KalvoSettings.h"

namespace {

// One refused text and the exact answer expected for it. A line of 0 means that the fault lies in
// the file as a whole, and the message then carries no line number.
struct Malformed {
    const char* what;
    std::string text;
    int line;
    std::string message;
};

// Builds inputs too long to write out, such as keys with 50000 levels. Zero repetitions give an
// empty string.
std::string Repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The table goes from faults of the whole text, through nesting and keys, to types, ranges, units
// and rows. Both the line number and the full message are compared, so rewording a message or
// changing which fault is reported first breaks a case here.
TEST(MalformedSettings, EachIsRefusedWithItsLineAndMessage)
{
    const std::string row1 = "[[signal]]\nrow = 1\n";
    const Malformed cases[] = {
        // The whole file.
        {"an empty file", "", 0, "設定が何も書かれていません"},
        {"blank lines only", "\n \n\t\n", 0, "設定が何も書かれていません"},
        {"comments only", "# rate = 8000\n", 0, "設定が何も書かれていません"},
        {"a NUL byte", std::string("rate = 8000\n\0\n", 14), 0,
         "テキストファイルではありません（バイナリか UTF-8 以外）"},
        {"bytes that are not UTF-8", "rate = 8000 # \xff\xfe\n", 0,
         "テキストファイルではありません（バイナリか UTF-8 以外）"},
        {"Shift_JIS", "# \x90\xB3\x8C\xB7\x94\x67\n", 0, "テキストファイルではありません（バイナリか UTF-8 以外）"},
        {"an overlong UTF-8 form", "# \xC0\xAF\n", 0, "テキストファイルではありません（バイナリか UTF-8 以外）"},
        {"a control character", "rate = 8000\x1b[2J\n", 0, "テキストファイルではありません（バイナリか UTF-8 以外）"},
        {"larger than 1 MB", "rate = 8000\n" + std::string(kMaxSettingsBytes, '#'), 0,
         "ファイルが 1 MB を超えています"},
        {"10 MB", Repeated("# a comment line, harmless but far too many of them\n", 200000), 0,
         "ファイルが 1 MB を超えています"},
        // Nesting that would take the TOML library's recursion past the stack:
        // refused before it parses, wherever the nesting is.
        {"a key of 50000 levels", "rate = 8000\n" + Repeated("a.", 50000) + "a = 1\n", 2,
         "2 行目: キーや値の入れ子が 8 段を超えています"},
        {"a table header of 50000 levels", "[" + Repeated("a.", 50000) + "a]\n", 1,
         "1 行目: キーや値の入れ子が 8 段を超えています"},
        {"arrays in arrays", "rate = 8000\nx = " + Repeated("[", 50000) + Repeated("]", 50000) + "\n", 2,
         "2 行目: キーや値の入れ子が 8 段を超えています"},
        {"inline tables in inline tables", "x = " + Repeated("{a = ", 50000) + "1" + Repeated("}", 50000) + "\n", 1,
         "1 行目: キーや値の入れ子が 8 段を超えています"},
        {"a dotted key in an inline table", "x = {" + Repeated("a.", 50000) + "a = 1}\n", 1,
         "1 行目: キーや値の入れ子が 8 段を超えています"},
        {"an array over lines", "x = [\n[\n" + Repeated("[", 20) + "\n", 3,
         "3 行目: キーや値の入れ子が 8 段を超えています"},
        // Nesting within the limit is the parser's to read: these keys are unknown, not too deep.
        {"dots in strings and numbers", "x = [1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, \"a.b.c.d.e.f.g.h.i.j\"]\n", 1,
         "1 行目: 不明なキー 'x' です"},
        {"brackets in strings and comments", "x = \"[[[[[[[[[[[[\" # {{{{{{{{{{{{\n", 1, "1 行目: 不明なキー 'x' です"},
        // Keys.
        {"an unknown key", "rate = 8000\nbits = 16\nvolume = 1\n", 3, "3 行目: 不明なキー 'volume' です"},
        {"an unknown table", "[output]\nrate = 8000\n", 1, "1 行目: 不明なキー 'output' です"},
        {"an unknown key of a signal", row1 + "frequency = 440\nlevel = 1\n", 4, "4 行目: 不明なキー 'level' です"},
        {"a key with a control character", "\"a\\u0007b\" = 1\n", 1, "1 行目: 不明なキー 'a\\u0007b' です"},
        {"a long key", Repeated("k", 100) + " = 1\n", 1, "1 行目: 不明なキー '" + Repeated("k", 40) + "…' です"},
        {"the first fault of several", "bits = 24\nvolume = 1\nrate = 0\n", 1, "1 行目: 'bits' は 8 か 16 です"},
        // Types.
        {"a rate with a point", "rate = 44100.0\n", 1, "1 行目: 'rate' には整数を書きます"},
        {"a rate in quotes", "rate = \"44100\"\n", 1, "1 行目: 'rate' には整数を書きます"},
        {"an amplitude in words", "amplitude = \"loud\"\n", 1, "1 行目: 'amplitude' には数値を書きます"},
        {"a unit without quotes", "duration = 1\nduration_unit = 1\n", 2,
         "2 行目: 'duration_unit' には引用符で囲んだ文字列を書きます"},
        {"mute as a number", row1 + "mute = 1\n", 3, "3 行目: 'mute' には true か false を書きます"},
        {"signal as a number", "signal = 1\n", 1, "1 行目: 'signal' は [[signal]] の表で書きます"},
        {"signal as one table", "[signal]\nrow = 1\n", 1, "1 行目: 'signal' は [[signal]] の表で書きます"},
        {"a reference with a point", "reference_a4 = 442.5\n", 1, "1 行目: 'reference_a4' には整数を書きます"},
        // Ranges.
        {"rate 0", "rate = 0\n", 1, "1 行目: 'rate' は 1 から 4294967295 までです"},
        {"a rate beyond 32 bits", "rate = 4294967296\n", 1, "1 行目: 'rate' は 1 から 4294967295 までです"},
        {"24 bits", "bits = 24\n", 1, "1 行目: 'bits' は 8 か 16 です"},
        {"a ratio above 1", "amplitude = 1.5\n", 1, "1 行目: 'amplitude' は 0 から 1 までです"},
        {"a negative ratio", "amplitude = -0.1\n", 1, "1 行目: 'amplitude' は 0 から 1 までです"},
        {"a percentage above 100", "amplitude = 150\namplitude_unit = \"%\"\n", 1,
         "1 行目: 'amplitude' は 0 から 100 までです"},
        {"decibels above 0", "amplitude_unit = \"dB\"\namplitude = 3\n", 2, "2 行目: 'amplitude' は 0 以下です"},
        {"an amplitude that is no number", "amplitude = nan\n", 1, "1 行目: 'amplitude' は有限の数値です"},
        {"a duration of 0", "duration = 0\n", 1, "1 行目: 'duration' は 0 より大きい値です"},
        {"a negative duration", "duration = -0.5\nduration_unit = \"ms\"\n", 1, "1 行目: 'duration' は 0 より大きい値です"},
        {"an endless duration", "duration = inf\n", 1, "1 行目: 'duration' は有限の数値です"},
        {"a reference below 415", "reference_a4 = 400\n", 1, "1 行目: 'reference_a4' は 415 から 466 までです"},
        {"a reference above 466", "reference_a4 = 467\n", 1, "1 行目: 'reference_a4' は 415 から 466 までです"},
        {"a frequency of 0", row1 + "frequency = 0\n", 3, "3 行目: 'frequency' は 0 より大きい値です"},
        {"a negative frequency", row1 + "frequency = -440.0\n", 3, "3 行目: 'frequency' は 0 より大きい値です"},
        {"an endless frequency", row1 + "frequency = inf\n", 3, "3 行目: 'frequency' は有限の数値です"},
        {"a row's ratio above 1", row1 + "amplitude = 2\n", 3, "3 行目: 'amplitude' は 0 から 1 までです"},
        {"a row's decibels above 0", row1 + "amplitude = 0.5\namplitude_unit = \"dB\"\n", 3,
         "3 行目: 'amplitude' は 0 以下です"},
        // Units and names.
        {"an unknown level unit", "amplitude_unit = \"decibel\"\n", 1,
         "1 行目: 'amplitude_unit' は \"ratio\"、\"%\"、\"dB\" のどれかです"},
        {"an unknown duration unit", "duration_unit = \"min\"\n", 1, "1 行目: 'duration_unit' は \"s\" か \"ms\" です"},
        {"an unknown frequency unit", row1 + "frequency_unit = \"MHz\"\n", 3,
         "3 行目: 'frequency_unit' は \"Hz\" か \"kHz\" です"},
        {"no such note", row1 + "note = \"H4\"\n", 3, "3 行目: 音名 'H4' が不正です（例: A4、C#5、Bb3）"},
        {"an octave beyond the panel's", row1 + "note = \"C9\"\n", 3, "3 行目: 音名 'C9' が不正です（例: A4、C#5、Bb3）"},
        {"a note without octave", row1 + "note = \"C#\"\n", 3, "3 行目: 音名 'C#' が不正です（例: A4、C#5、Bb3）"},
        {"an unknown temperament", row1 + "note = \"A4\"\ntemperament = \"mean-tone\"\n", 4,
         "4 行目: 'temperament' は \"equal\" か \"just\" です"},
        // Rows.
        {"a frequency and a note", row1 + "note = \"A4\"\nfrequency = 440\n", 4,
         "4 行目: 一つの信号に 'frequency' と 'note' の両方は書けません"},
        {"a temperament without a note", row1 + "frequency = 440\ntemperament = \"just\"\n", 4,
         "4 行目: 'temperament' は 'note' と共に書きます"},
        {"a signal without row", "rate = 8000\n[[signal]]\nfrequency = 440\n", 2,
         "2 行目: [[signal]] に 'row' がありません"},
        {"row 21", "[[signal]]\nrow = 21\n", 2, "2 行目: 'row' は 1 から 20 までです"},
        {"row 0", "[[signal]]\nrow = 0\n", 2, "2 行目: 'row' は 1 から 20 までです"},
        {"a row given twice", row1 + "[[signal]]\nrow = 3\nmute = true\n[[signal]]\nrow = 3\n", 7,
         "7 行目: 信号 3 が二度書かれています（最初は 4 行目）"},
        {"a row number with a point", "[[signal]]\nrow = 1.0\n", 2, "2 行目: 'row' には整数を書きます"},
    };
    // The trace names the case in a failure, since many of the expected messages are alike.
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = ParseSettings(c.text);
        // Must come before std::get, which throws when the variant holds the other type; here a
        // text accepted by mistake ends the test with a plain failure.
        ASSERT_TRUE(std::holds_alternative<SettingsError>(result));
        const SettingsError& error = std::get<SettingsError>(result);
        // The number is kept apart from the message as well as written into it, so both are
        // checked.
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.message, c.message);
    }
}

// These texts break TOML's own grammar, so the fault is found by the library and not by the checks
// on keys and values. The reader still has to give the line and put its own words in front.
TEST(MalformedSettings, BadTomlIsToldWithItsLine)
{
    struct Case {
        const char* what;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"a value missing", "rate = 8000\nbits =\n", 2},
        {"a key given twice", "rate = 8000\nbits = 8\nrate = 11025\n", 3},
        {"a string not closed", "[[signal]]\nrow = 1\nnote = \"A4\n", 3},
        {"a table header not closed", "rate = 8000\n\n[[signal]\nrow = 1\n", 3},
        {"no key", "= 5\n", 1},
        {"a signal's row given twice", "[[signal]]\nrow = 1\nrow = 2\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = ParseSettings(c.text);
        ASSERT_TRUE(std::holds_alternative<SettingsError>(result));
        const SettingsError& error = std::get<SettingsError>(result);
        EXPECT_EQ(error.line, c.line);
        // The detail is the TOML library's own English, which may change with its version.
        const std::string prefix = std::to_string(c.line) + " 行目: TOML として読めません: ";
        // Only the beginning is compared, because the rest is the library's. If the message is
        // shorter than the prefix, substr returns what there is and the comparison fails normally.
        EXPECT_EQ(error.message.substr(0, prefix.size()), prefix) << error.message;
        // Something must follow the prefix, so the library's explanation was not lost.
        EXPECT_GT(error.message.size(), prefix.size());
        // The explanation has to fit on one line, whatever layout the library gives it.
        EXPECT_EQ(error.message.find('\n'), std::string::npos);
    }
}

// An error carries its English format and its arguments separately, besides the finished Japanese
// message. SettingsErrorText can therefore build the sentence again in another language.
TEST(MalformedSettings, TheMessageInEnglishAndThroughACatalogue)
{
    const auto result = ParseSettings("rate = 8000\nbits = 16\nvolume = 1\n");
    // A reference into result, which has to outlive it; std::get would throw if the text had been
    // accepted.
    const SettingsError& error = std::get<SettingsError>(result);
    EXPECT_STREQ(error.format, "unknown key '%s'");
    // The argument is the bare key; the quotation marks around it belong to the format.
    EXPECT_EQ(error.arguments, std::vector<std::string>{"volume"});
    // Without a catalogue the English texts are used as they are. The sentence has two layers, the
    // fault itself and the words that put its line in front.
    EXPECT_EQ(SettingsErrorText(error), "line 3: unknown key 'volume'");
    // A catalogue that knows both texts; the line's own words come from it too.
    const auto pirate = [](const char* english) -> const char* {
        // Looked up by the English text. Wrapping it in std::string compares the characters, where
        // == on the two pointers would compare addresses.
        if (std::string(english) == "line %s: %s") return "on line %s, arr: %s";
        if (std::string(english) == "unknown key '%s'") return "no key '%s' aboard";
        // A text the catalogue does not know comes back unchanged, so it would appear in English.
        return english;
    };
    // Both layers went through the catalogue, and the number and the key landed in the translated
    // places.
    EXPECT_EQ(SettingsErrorText(error, pirate), "on line 3, arr: no key 'volume' aboard");

    // Held by value, because ParseSettings returns a temporary here and a reference into it would
    // dangle after this statement.
    const SettingsError whole = std::get<SettingsError>(ParseSettings(""));
    EXPECT_EQ(whole.line, 0);
    EXPECT_EQ(SettingsErrorText(whole), "no settings in the file");
    // This message contains a percent sign of its own, which has to come through the filling in of
    // arguments unchanged.
    const SettingsError percent = std::get<SettingsError>(ParseSettings("amplitude_unit = \"percent\"\n"));
    EXPECT_EQ(SettingsErrorText(percent), "line 1: 'amplitude_unit' must be \"ratio\", \"%\" or \"dB\"");
}

// What a person may write by hand, and what it gives.
TEST(HandWrittenSettings, AreTakenWithTheDefaultsForWhatIsLeftOut)
{
    // Each line uses a freedom the reader allows: a byte order mark, CR LF, a whole number for a
    // decimal one, units and temperament in any case, and digits grouped by an underscore. The
    // signals are an array of inline tables instead of [[signal]] headers, and row 20 comes before
    // row 2, so order does not matter.
    const auto result = ParseSettings(
        "\xEF\xBB\xBF# with a byte order mark, and CR LF line ends\r\n"
        "rate = 48000\r\n"
        "duration = 250   # a whole number where a number goes\r\n"
        "duration_unit = \"MS\"\r\n"
        "amplitude_unit = \"db\"\r\n"
        "amplitude = -300.5\r\n"
        "signal = [ { row = 20, note = \"bb3\", temperament = \"Just\" },\r\n"
        "           { row = 2, frequency = 1_000, frequency_unit = \"KHZ\", amplitude = 0 } ]\r\n");
    // The streamed part is evaluated only when the assertion fails, and then the variant holds the
    // error, so std::get is in order there.
    ASSERT_TRUE(std::holds_alternative<KalvoSettings>(result)) << std::get<SettingsError>(result).message;
    const KalvoSettings& settings = std::get<KalvoSettings>(result);
    EXPECT_EQ(settings.rate, 48000u);
    // The text gives no bits, so this is the default, as is the reference of 440 below.
    EXPECT_EQ(settings.bits, 16u);
    EXPECT_EQ(settings.duration, 250.0);
    EXPECT_EQ(settings.durationUnit, DurationUnit::Milliseconds);
    // Decibels have an upper limit of 0 but no lower one, so even this tiny level is taken as
    // written.
    EXPECT_EQ(settings.amplitude, -300.5);
    EXPECT_EQ(settings.amplitudeUnit, LevelUnit::Decibel);
    EXPECT_EQ(settings.referenceA4, 440);
    // Starts from a default row and sets only what the text gives. Comparing whole rows then also
    // shows that the remaining fields kept their defaults.
    SignalRowSettings note;
    note.note = "Bb3";  // the panel's spelling
    note.justIntonation = true;
    // Rows are numbered from 1 in the file and from 0 here, so row 20 is at index 19.
    EXPECT_EQ(settings.rows[19], note);
    SignalRowSettings kilohertz;
    // The number stays as typed, with its unit beside it; it is not converted to 1000000 Hz.
    kilohertz.frequency = 1000.0;
    kilohertz.frequencyUnit = FrequencyUnit::kHz;
    // The unit is left at the row's default, a ratio: the dB given at the top of the file applies
    // to the overall amplitude and is not handed down to the rows.
    kilohertz.amplitude = 0.0;
    EXPECT_EQ(settings.rows[1], kilohertz);
    // Samples the rows not mentioned, including the direct neighbours of rows 2 and 20, where an
    // index off by one would show.
    for (std::size_t row : {0, 2, 10, 18}) EXPECT_EQ(settings.rows[row], SignalRowSettings{}) << row + 1;
}

}  // namespace
