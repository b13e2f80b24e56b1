// Settings written and read back are the settings: every double to its last
// bit, through this reader and through Python's own TOML reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "KalvoSettings.h"
#include "TestFiles.h"

namespace {

// A parse error is recorded as a non-fatal failure along with the whole text, and default settings
// are handed back. The calling test therefore fails even when the settings it expects are the
// defaults, and its later checks still run.
KalvoSettings Read(const std::string& text)
{
    const auto result = ParseSettings(text);
    if (const auto* error = std::get_if<SettingsError>(&result)) {
        ADD_FAILURE() << error->message << "\n" << text;
        return {};
    }
    return std::get<KalvoSettings>(result);
}

// Every kind of row the window can show, with values whose decimals are awkward.
KalvoSettings Awkward()
{
    KalvoSettings settings;
    settings.rate = 22050;
    settings.bits = 8;
    settings.amplitude = -1.938;
    settings.amplitudeUnit = LevelUnit::Decibel;
    settings.duration = 0.1234567;
    settings.durationUnit = DurationUnit::Milliseconds;
    settings.referenceA4 = 442;
    auto& rows = settings.rows;
    rows[0].frequency = 19999.999;
    rows[0].amplitude = 0.1234567;
    rows[1].frequency = 1e-7;
    rows[1].frequencyUnit = FrequencyUnit::kHz;
    rows[1].amplitude = 33.33333;
    rows[1].amplitudeUnit = LevelUnit::Percent;
    rows[2].note = "C#5";
    rows[2].amplitude = -300.0;
    rows[2].amplitudeUnit = LevelUnit::Decibel;
    rows[3].note = "Bb3";
    rows[3].justIntonation = true;
    // The unit is set on a row that has a note and no frequency, so it must be kept on its own
    // account.
    rows[3].frequencyUnit = FrequencyUnit::kHz;
    rows[3].mute = true;
    rows[6].amplitude = 0.0;  // an amplitude without a frequency
    rows[7].frequencyUnit = FrequencyUnit::kHz;  // nothing but a unit
    rows[8].amplitudeUnit = LevelUnit::Decibel;
    rows[11].mute = true;
    // The sum is 0.30000000000000004 as a double, not 0.3, so a text cut to fewer digits reads
    // back as another number.
    rows[12].frequency = 0.1 + 0.2;
    // This and the next row hold the smallest and the largest positive finite double, about
    // 4.9e-324 and 1.8e308.
    rows[13].frequency = std::numeric_limits<double>::denorm_min();
    rows[14].frequency = std::numeric_limits<double>::max();
    rows[15].frequency = 440.0;
    rows[15].amplitude = 1.0;
    rows[19].frequency = 2.0 / 3.0;
    // The nearest double below 1 needs 17 significant digits; printed with six it would come back
    // as 1. The phase just below 360 further down tests the same rounding.
    rows[19].amplitude = std::nextafter(1.0, 0.0);
    rows[15].phase = 123.457;  // start phases, a low-crest search's and the triangle's
    rows[16].phase = 180.0;
    rows[17].phase = std::nextafter(360.0, 0.0);
    return settings;
}

TEST(SettingsRoundTrip, SettingsToTextAndBackAreTheSame)
{
    // The default settings cover the case where no row differs from its initial state.
    for (const KalvoSettings& settings : {KalvoSettings{}, Awkward()}) {
        const std::string text = SettingsText(settings);
        const KalvoSettings back = Read(text);
        EXPECT_TRUE(back == settings) << text;
        // And once more: the text of what was read is the text that was written.
        EXPECT_EQ(SettingsText(back), text);
    }
}

TEST(SettingsRoundTrip, TextToSettingsToTextToSettings)
{
    // Unlike the program's own output, this text leaves out keys, gives row 5 before row 1 and
    // spells the note in lower case. Rows count from 1 in the text and from 0 in the array, so row
    // 5 lands in rows[4].
    const std::string handWritten =
        "rate = 44100\nbits = 8\namplitude = 80\namplitude_unit = \"%\"\n"
        "[[signal]]\nrow = 5\nfrequency = 0.44\nfrequency_unit = \"kHz\"\namplitude = -6\namplitude_unit = \"dB\"\n"
        "[[signal]]\nrow = 1\nnote = \"a4\"\n";
    const KalvoSettings first = Read(handWritten);
    EXPECT_EQ(first.rows[4].frequency, 0.44);
    EXPECT_EQ(first.rows[0].note, "A4");
    // The settings are compared here, not the texts, because the written text need not look like
    // the hand-written one.
    const KalvoSettings second = Read(SettingsText(first));
    EXPECT_TRUE(second == first);
}

TEST(SettingsRoundTrip, RandomDoublesComeBackToTheBit)
{
    std::mt19937_64 random(20);
    std::uniform_int_distribution<std::uint64_t> bits;
    KalvoSettings settings;
    for (int round = 0; round < 500; ++round) {
        for (auto& row : settings.rows) {
            // Any positive finite double, drawn from its bit pattern.
            double value = 0.0;
            do {
                // The mask clears the sign bit. Patterns whose exponent bits are all ones are
                // infinities or NaNs, and these are drawn again, as is zero. Drawing patterns
                // instead of values spreads the numbers over all magnitudes, subnormals included.
                const std::uint64_t pattern = bits(random) & 0x7FFFFFFFFFFFFFFFull;
                std::memcpy(&value, &pattern, sizeof value);
            } while (!std::isfinite(value) || value == 0.0);
            row.frequency = value;
        }
        const KalvoSettings back = Read(SettingsText(settings));
        for (std::size_t row = 0; row < kSettingsRows; ++row) {
            // The message may dereference the optional because the loop above gave every row a
            // frequency.
            ASSERT_EQ(back.rows[row].frequency, settings.rows[row].frequency) << *settings.rows[row].frequency;
        }
    }
}

// The numbers as Python's TOML reader (tomllib) reads the text: the text is
// TOML for anyone, and its decimals name the same doubles for anyone.
TEST(SettingsRoundTrip, PythonsTomlReaderReadsTheSameValues)
{
    const KalvoSettings settings = Awkward();
    ScratchDir dir;
    const auto file = dir.Path("awkward.kalvo");
    WriteBytes(file, SettingsText(settings));
    // Python's hex() gives each double exactly, so no decimal rounding enters the comparison. Only
    // floats have that method: an amplitude of 1.0 written as a bare 1 would be read as an integer
    // and end the script with an error. Keys fetched with get may be absent and print a
    // placeholder; the others must be present in every signal.
    const std::string script =
        "import sys, tomllib\n"
        "d = tomllib.load(open(sys.argv[1], 'rb'))\n"
        "print(d['rate'], d['bits'], d['amplitude'].hex(), d['amplitude_unit'], d['duration'].hex(),\n"
        "      d['duration_unit'], d['reference_a4'])\n"
        "for s in d['signal']:\n"
        "    print(s['row'], s.get('frequency', 0.0).hex(), s.get('note', '-'), s.get('temperament', '-'),\n"
        "          s['frequency_unit'], s.get('amplitude', -1.0).hex(), s['amplitude_unit'], s['mute'])\n";
    const auto scriptFile = dir.Path("read.py");
    WriteBytes(scriptFile, script);
    std::FILE* pipe = ::popen((std::string(KALVO_PYTHON) + " " + scriptFile.string() + " " + file.string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    // The output is read to its end first, since closing the pipe earlier could make the script
    // fail while printing. A Python exception gives a nonzero status here.
    ASSERT_EQ(::pclose(pipe), 0) << output;

    std::istringstream lines(output);
    // strtod accepts hexadecimal floats, so 0x1.8000000000000p+1 becomes exactly 3.0.
    const auto number = [](const std::string& hex) { return std::strtod(hex.c_str(), nullptr); };
    std::uint32_t rate = 0;
    unsigned bits = 0;
    int reference = 0;
    std::string amplitude, amplitudeUnit, duration, durationUnit;
    lines >> rate >> bits >> amplitude >> amplitudeUnit >> duration >> durationUnit >> reference;
    EXPECT_EQ(rate, settings.rate);
    EXPECT_EQ(bits, settings.bits);
    EXPECT_EQ(number(amplitude), settings.amplitude);
    EXPECT_EQ(amplitudeUnit, "dB");
    EXPECT_EQ(number(duration), settings.duration);
    EXPECT_EQ(durationUnit, "ms");
    EXPECT_EQ(reference, settings.referenceA4);
    const char* const levelNames[] = {"ratio", "%", "dB"};
    int rows = 0;
    std::size_t row = 0;
    std::string frequency, note, temperament, frequencyUnit, level, levelUnit, mute;
    // Fields are split at white space, so their order must match the script's print and none may
    // be empty, hence the "-" placeholder. The loop ends when a full set of eight can no longer be
    // read.
    while (lines >> row >> frequency >> note >> temperament >> frequencyUnit >> level >> levelUnit >> mute) {
        SCOPED_TRACE(row);
        ++rows;
        // The bounds are asserted before row - 1 is used as an index.
        ASSERT_GE(row, 1u);
        ASSERT_LE(row, kSettingsRows);
        const SignalRowSettings& expected = settings.rows[row - 1];
        // The fallbacks here and below must equal the script's placeholders: 0.0, "-" and -1.0.
        EXPECT_EQ(number(frequency), expected.frequency.value_or(0.0));
        EXPECT_EQ(note, expected.note.value_or("-"));
        EXPECT_EQ(temperament, !expected.note ? "-" : expected.justIntonation ? "just" : "equal");
        EXPECT_EQ(frequencyUnit, expected.frequencyUnit == FrequencyUnit::kHz ? "kHz" : "Hz");
        EXPECT_EQ(number(level), expected.amplitude.value_or(-1.0));
        // The enum's value is the index, so levelNames must follow the order of LevelUnit.
        EXPECT_EQ(levelUnit, levelNames[static_cast<int>(expected.amplitudeUnit)]);
        EXPECT_EQ(mute, expected.mute ? "True" : "False");
    }
    // Only rows that differ from a default row are expected in the text. Awkward() changes 15 of
    // them, counting those with nothing but a unit, a mute or a phase.
    int written = 0;
    for (const SignalRowSettings& r : settings.rows) written += r == SignalRowSettings{} ? 0 : 1;
    EXPECT_EQ(rows, written);
}

TEST(SettingsRoundTrip, TheTextTellsEveryKeyAndUnit)
{
    const std::string text = SettingsText(Awkward());
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto has = [&lines](const std::function<bool(const std::string&)>& wanted) {
        return std::any_of(lines.begin(), lines.end(), wanted);
    };
    // The output settings each with a comment on their line ...
    for (const std::string key : {"rate", "bits", "amplitude", "amplitude_unit", "duration", "duration_unit",
                                  "reference_a4"}) {
        // rfind with position 0 tests only the start of the line. The " = " after the key keeps
        // "amplitude" from being satisfied by the amplitude_unit line.
        EXPECT_TRUE(has([&](const std::string& line) {
            return line.rfind(key + " = ", 0) == 0 && line.find("# ") != std::string::npos;
        })) << key;
    }
    // ... and a signal's keys each explained once before the first signal.
    for (const std::string key : {"row", "frequency", "frequency_unit", "note", "temperament", "amplitude",
                                  "amplitude_unit", "mute"}) {
        // The space after the key has the same use: "frequency" must not match the explanation of
        // frequency_unit.
        EXPECT_TRUE(has([&](const std::string& line) { return line.rfind("#   " + key + " ", 0) == 0; })) << key;
    }
    // The quotes are part of the search, so "s" is not found inside "ms" or an ordinary word.
    for (const char* unit : {"\"Hz\"", "\"kHz\"", "\"ratio\"", "\"%\"", "\"dB\"", "\"s\"", "\"ms\"",
                             "\"equal\"", "\"just\"", "415〜466"}) {
        EXPECT_NE(text.find(unit), std::string::npos) << unit;
    }
}

}  // namespace
