// Note strings to frequencies, checked against the tuning's definition rather
// than against the stored ratio tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "PnOcttoFreq.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Just intonation's ratios to C, as fractions.
constexpr double kJust[12] = {1.0, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3,
                              7.0 / 5, 3.0 / 2, 8.0 / 5, 5.0 / 3, 16.0 / 9, 15.0 / 8};

// The frequency by definition: A4 = 440 Hz, semitone s of octave o.
double Expected(int s, int o, std::uint8_t temperament)
{
    // Semitones count from C, so A is 9 and its exponent in octave 4 is 0. C4 has s = 0 and gives
    // 440 * 2^(-9/12), about 261.626 Hz.
    if (temperament == kEqualTemperament) return 440.0 * std::pow(2.0, (s - 9) / 12.0 + (o - 4));
    // The ratios are relative to C, so dividing by that of A ties the scale to A4 = 440. C4
    // becomes 440 / (5/3) = 264 Hz.
    return 440.0 * kJust[s] / kJust[9] * std::pow(2.0, o - 4);
}

// Tries each letter in both cases with each way of writing an accidental, where no accidental and
// n mean the same, and compares the result with the definition above.
TEST(PnOcttoFreq, EveryNoteOfEveryOctaveMatchesTheTuning)
{
    const char letters[] = "CDEFGAB";
    const int letterSemitone[] = {0, 2, 4, 5, 7, 9, 11};
    struct Accidental {
        const char* text;
        int shift;
    };
    const Accidental accidentals[] = {{"", 0}, {"n", 0}, {"N", 0}, {"s", 1}, {"S", 1}, {"f", -1}, {"F", -1}};
    for (std::uint8_t temperament : {kEqualTemperament, kJustIntonation}) {
        for (int l = 0; l < 7; ++l) {
            for (const Accidental& a : accidentals) {
                for (int octave = 0; octave <= 9; ++octave) {
                    for (bool lower : {false, true}) {
                        // Shifts a capital to its small letter by the distance between the two
                        // alphabets.
                        const char letter = lower ? static_cast<char>(letters[l] - 'A' + 'a') : letters[l];
                        const std::string note = letter + std::string(a.text) + std::to_string(octave);
                        int s = letterSemitone[l] + a.shift;
                        int o = octave;
                        // A flat below C belongs to the octave beneath: Cf4 starts as s = -1 and
                        // becomes s = 11, o = 3, which is B3. For Cf0 the octave becomes -1, which
                        // the formula handles.
                        if (s < 0) s += 12, --o;
                        // The opposite carry: Bs4 starts as s = 12 and becomes s = 0, o = 5, which
                        // is C5. Bs9 reaches octave 10 this way.
                        if (s > 11) s -= 12, ++o;
                        const double want = Expected(s, o, temperament);
                        // The function reports bad input on standard output, so a valid note must
                        // leave the captured text empty.
                        CaptureStdout();
                        const double got = PnOcttoFreq(note.c_str(), temperament);
                        EXPECT_EQ(GetCapturedStdout(), "");
                        // The stored ratios carry 14 significant digits.
                        EXPECT_NEAR(got, want, want * 1e-13) << note << " temperament " << int(temperament);
                    }
                }
            }
        }
    }
}

// Fixed numbers that do not depend on the formula in Expected, so a mistake shared by the formula
// and the function would still show.
TEST(PnOcttoFreq, ListedValues)
{
    struct Case {
        const char* note;
        std::uint8_t temperament;
        double hz;  // to three decimals, or exactly where tolerance is 0
        double tolerance;
    };
    // Temperament 0 is equal and 1 is just. The a4z entries show that text after the octave digit
    // is ignored; cf4, bs4, es4 and ff4 are enharmonic spellings of B3, C5, F4 and E4.
    const Case cases[] = {
        {"an4", 0, 440.0, 0.0},     {"A4", 0, 440.0, 0.0},      {"a4z", 0, 440.0, 0.0},
        {"an4", 1, 440.0, 0.0},     {"A4", 1, 440.0, 0.0},      {"a4z", 1, 440.0, 0.0},
        {"an0", 0, 27.5, 0.0},      {"an8", 0, 7040.0, 0.0},    {"cn4", 0, 261.626, 5e-4},
        {"cn4", 1, 264.000, 5e-4},  {"as4", 0, 466.164, 5e-4},  {"as4", 1, 469.333, 5e-4},
        {"df4", 0, 277.183, 5e-4},  {"df4", 1, 281.600, 5e-4},  {"cf4", 0, 246.942, 5e-4},
        {"cf4", 1, 247.500, 5e-4},  {"bs4", 0, 523.251, 5e-4},  {"bs4", 1, 528.000, 5e-4},
        {"es4", 0, 349.228, 5e-4},  {"ff4", 0, 329.628, 5e-4},  {"ff4", 1, 330.000, 5e-4},
        {"cf0", 0, 15.434, 5e-4},   {"bs9", 0, 16744.036, 5e-4},
    };
    for (const Case& c : cases) {
        const double got = PnOcttoFreq(c.note, c.temperament);
        // Zero selects exact equality, used for the A notes, which are whole multiples or binary
        // fractions of 440. The others are listed to three decimals and get half a unit of the
        // last one.
        if (c.tolerance == 0.0) {
            EXPECT_EQ(got, c.hz) << c.note;
        } else {
            EXPECT_NEAR(got, c.hz, c.tolerance) << c.note;
        }
    }
    // The stored decimal ratios put just C4 a few parts in 10^14 below 264.
    const double justC4 = PnOcttoFreq("cn4", kJustIntonation);
    EXPECT_LT(justC4, 264.0);
    EXPECT_GT(justC4, 264.0 * (1 - 1e-13));
    EXPECT_EQ(PnOcttoFreq("es4", 0), PnOcttoFreq("fn4", 0)) << "E sharp is F, with no octave carry";
}

TEST(PnOcttoFreq, AnotherReferenceMovesEveryNoteByItsRatio)
{
    // Covers both ends of the permitted range and two values between them.
    for (const int reference : {kMinReferenceA4, 442, 443, kMaxReferenceA4}) {
        SCOPED_TRACE(reference);
        EXPECT_DOUBLE_EQ(PnOcttoFreq("an4", kEqualTemperament, reference), reference);
        EXPECT_DOUBLE_EQ(PnOcttoFreq("an4", kJustIntonation, reference), reference);
        EXPECT_DOUBLE_EQ(PnOcttoFreq("an5", kEqualTemperament, reference), 2.0 * reference);
        // Notes from low to high octaves, with a natural, a sharp and a flat, to show that the
        // reference scales the whole range and not just A.
        for (const char* note : {"cn0", "fs3", "bf6", "gn8"}) {
            for (const std::uint8_t temperament : {kEqualTemperament, kJustIntonation}) {
                // Scaling after the call may round differently from scaling inside it, so this
                // allows the few last-place units of EXPECT_DOUBLE_EQ.
                EXPECT_DOUBLE_EQ(PnOcttoFreq(note, temperament, reference),
                                 PnOcttoFreq(note, temperament) * reference / kStandardA4)
                    << note;
            }
        }
    }
    // The default is the standard tuning, to the last bit.
    EXPECT_EQ(PnOcttoFreq("cn4", kEqualTemperament, kStandardA4), PnOcttoFreq("cn4", kEqualTemperament));
}

TEST(PnOcttoFreq, MalformedStrings)
{
    struct Case {
        const char* note;
        const char* message;
    };
    // The message depends on how far reading got. The letter is judged first; a string ending
    // right after it lacks an octave, while one that ends after an accidental, or has neither
    // accidental nor digit next, has an invalid octave.
    const Case cases[] = {
        {"", "PnOcttoFreq:音名の指定が不正です\n"},
        {"h4", "PnOcttoFreq:音名の指定が不正です\n"},
        {"4a", "PnOcttoFreq:音名の指定が不正です\n"},
        {"a", "PnOcttoFreq:オクターブが指定されていません\n"},
        {"as", "PnOcttoFreq:オクターブ指定が不正です\n"},
        {"ax4", "PnOcttoFreq:オクターブ指定が不正です\n"},
        {"an", "PnOcttoFreq:オクターブ指定が不正です\n"},
    };
    for (const Case& c : cases) {
        for (std::uint8_t temperament : {kEqualTemperament, kJustIntonation}) {
            CaptureStdout();
            // Zero is the failure value. No real note gives it, so callers can test for it.
            EXPECT_EQ(PnOcttoFreq(c.note, temperament), 0.0) << c.note;
            EXPECT_EQ(GetCapturedStdout(), c.message) << c.note;
        }
    }
}

TEST(PnOcttoFreq, RandomStringsNeverMisbehave)
{
    // A bounded, seeded fuzz run (the sanitizer build checks memory and UB):
    // every result is 0 with a message, or a positive finite frequency.
    std::mt19937 random(20261215);
    // Mixes valid letters, accidentals and digits with characters that are never valid, including
    // a control character and a byte that is negative where char is signed.
    const std::string alphabet = "ABCDEFGHabcdefghSsNnFfx0123456789 -+.\x01\xff";
    for (int run = 0; run < 5000; ++run) {
        // Lengths from 0 to 5 cover the empty string, strings cut off after each part of a note,
        // and trailing text. The fixed seed repeats the same strings on each run.
        std::string note(random() % 6, ' ');
        for (char& c : note) c = alphabet[random() % alphabet.size()];
        CaptureStdout();
        const double hz = PnOcttoFreq(note.c_str(), static_cast<std::uint8_t>(random() % 2));
        const std::string printed = GetCapturedStdout();
        // The value and the output must agree: zero comes with a message, and any other result
        // comes without one.
        if (hz == 0.0) {
            ASSERT_FALSE(printed.empty()) << note;
        } else {
            ASSERT_TRUE(std::isfinite(hz) && hz > 0.0) << note;
            ASSERT_TRUE(printed.empty()) << note;
        }
    }
}

}  // namespace
