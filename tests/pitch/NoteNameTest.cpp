// The note spellings that kalvo-render and the settings files take.
#include <gtest/gtest.h>

#include <string>

#include "NoteName.h"
#include "PnOcttoFreq.h"

namespace {

// Letters are taken in either case and come back as capitals, but the flat sign must be a small b:
// eb8 becomes Eb8 while CB4 is refused. Octaves run from 0 to 8 as written, so Cb0 and B#8 are
// accepted although they sound just outside that span.
TEST(NoteName, ThePanelsNotesAndNothingElse)
{
    struct Case {
        const char* spelling;
        const char* canonical;  // nullptr: refused
    };
    const Case cases[] = {
        {"A4", "A4"},   {"C#5", "C#5"}, {"Bb3", "Bb3"}, {"g#0", "G#0"}, {"eb8", "Eb8"}, {"B#8", "B#8"},
        {"Cb0", "Cb0"}, {"H4", nullptr}, {"C9", nullptr}, {"C#", nullptr}, {"A", nullptr}, {"", nullptr},
        {"CB4", nullptr}, {"C##4", nullptr}, {"A-1", nullptr}, {"A4 ", nullptr}, {"4A", nullptr}, {"Cs4", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelling);
        const auto note = ReadNoteName(c.spelling);
        // Stops this test on a mismatch, before the spelling is compared.
        ASSERT_EQ(note.has_value(), c.canonical != nullptr);
        if (note) {
            EXPECT_EQ(Spelling(*note), c.canonical);
        }
    }
}

// Runs 7 letters, 3 accidentals and 9 octaves through both routes for each tuning and reference,
// and asks for bit-equal results, not merely close ones.
TEST(NoteName, EveryNoteSoundsAsPnOcttoFreqComputesIt)
{
    const char letters[] = "ABCDEFG";
    const struct {
        const char* spelling;
        char code;
    } accidentals[] = {{"", 'n'}, {"#", 's'}, {"b", 'f'}};
    for (std::uint8_t temperament : {kEqualTemperament, kJustIntonation}) {
        for (double reference : {440.0, 415.0, 442.0}) {
            for (int l = 0; l < 7; ++l) {
                for (const auto& accidental : accidentals) {
                    for (int octave = 0; octave <= 8; ++octave) {
                        const std::string spelling = letters[l] + std::string(accidental.spelling) + std::to_string(octave);
                        // The same note in the other notation: C#5 is written Cs5. Adding to '0'
                        // gives one digit, which suffices up to octave 9.
                        const char code[] = {letters[l], accidental.code, static_cast<char>('0' + octave), '\0'};
                        const auto note = ReadNoteName(spelling);
                        ASSERT_TRUE(note.has_value()) << spelling;
                        EXPECT_EQ(NoteHertz(*note, temperament, reference), PnOcttoFreq(code, temperament, reference))
                            << spelling;
                    }
                }
            }
        }
    }
}

}  // namespace
