/*
 * Drives a tone document through its public edits and compares what it gives back: its state, the
 * settings to be saved, the request for sound and the notices sent to a listener. Rows are indexed
 * from 0 here, while messages and remarks count them from 1. Each test builds its own document, so
 * nothing carries over between tests; within a test the order of edits matters, since a later edit
 * can undo what an earlier one set. Frequencies and phases are expected rounded to thousandths,
 * which decides where exact comparison is possible and where a tolerance is needed.
 */
#include "ToneDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "EmptyRow.h"
#include "KalvoSettings.h"
#include "NoteName.h"
#include "PnOcttoFreq.h"

namespace {

// A file with a row of each kind: typed in Hz and kHz, a note, levels in
// each unit, an empty amplitude, a muted row.
KalvoSettings MixedSettings()
{
    // Rows from index 5 on keep their defaults, so the set also covers an untouched row.
    KalvoSettings settings;
    settings.rate = 48000;
    settings.bits = 8;
    settings.amplitude = -3.5;
    settings.amplitudeUnit = LevelUnit::Decibel;
    settings.duration = 250.0;
    settings.durationUnit = DurationUnit::Milliseconds;
    settings.referenceA4 = 442;
    settings.rows[0].frequency = 440.125;
    settings.rows[0].amplitude = 0.5;
    settings.rows[1].frequency = 1.5;
    settings.rows[1].frequencyUnit = FrequencyUnit::kHz;
    settings.rows[1].amplitude = 25.0;
    settings.rows[1].amplitudeUnit = LevelUnit::Percent;
    // No frequency is given beside the note: the document has to work it out from the name, the
    // tuning and the reference of 442.
    settings.rows[2].note = "C#5";
    settings.rows[2].justIntonation = true;
    settings.rows[2].amplitude = -6.0;
    settings.rows[2].amplitudeUnit = LevelUnit::Decibel;
    settings.rows[3].frequency = 3000.0;  // no amplitude: silent
    settings.rows[4].frequency = 500.0;
    settings.rows[4].amplitude = 1.0;
    settings.rows[4].mute = true;
    return settings;
}

TEST(ToneDocument, ASettingsFileReadsBackAsItWasAndAsksForItsRowsSound)
{
    ToneDocument document;
    document.Open(MixedSettings());
    EXPECT_EQ(document.Settings(), MixedSettings()) << "every value as its field shows it; the note kept";
    EXPECT_EQ(document.ReferencePitch(), 442);

    const SoundRequest sound = document.Sound();
    EXPECT_EQ(sound.rate, 48000u);
    EXPECT_EQ(sound.bits, 8u);
    EXPECT_DOUBLE_EQ(sound.duration, 0.25);
    // Decibels become a factor by 10^(dB/20): -3.5 dB gives about 0.668.
    EXPECT_DOUBLE_EQ(sound.amplitude, std::pow(10.0, -3.5 / 20.0));
    struct Expected {
        double frequency;
        double ratio;
        bool muted;
    };
    const double note = NoteHertz(*ReadNoteName("C#5"), kJustIntonation, 442.0);
    // One entry for each of rows 0 to 5, in base units: 1.5 kHz becomes 1500, 25 percent becomes
    // 0.25. Row 3 comes out muted though its mute was not set, because it has no amplitude; row 4
    // is muted but keeps its ratio of 1.
    const Expected expected[] = {
        {440.125, 0.5, false},
        {1500.0, 0.25, false},
        {note, std::pow(10.0, -6.0 / 20.0), false},
        {3000.0, kEmptyRowValue, true},
        {500.0, 1.0, true},
        {kEmptyRowValue, kEmptyRowValue, true},
    };
    for (std::size_t row = 0; row < std::size(expected); ++row) {
        SCOPED_TRACE(row);
        // Half a thousandth is the most that rounding to three decimals can move a frequency, and
        // the expected note is not rounded.
        EXPECT_NEAR(sound.rows[row].frequency, expected[row].frequency, 0.0005);
        EXPECT_NEAR(sound.rows[row].ratio, expected[row].ratio, 1e-7);
        EXPECT_EQ(sound.rows[row].muted, expected[row].muted);
    }
    EXPECT_EQ(sound.rows[2].frequency, std::round(sound.rows[2].frequency * 1000.0) / 1000.0)
        << "a note sounds at the frequency its row shows";
}

TEST(ToneDocument, ANoteHoldsWhileItsRowShowsWhatItGave)
{
    ToneDocument document;
    // Finer than a row shows: 554.365261… reads as 554.365, so typing the shown text back differs
    // by about 0.00026 and must still count as the same note.
    const double cSharp = 554.365261953744;
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing; each gets the
        // document as its argument.
        void (*change)(ToneDocument&);
        bool holds;
    };
    const Case cases[] = {
        {"as set", [](ToneDocument&) {}, true},
        {"its own text read back", [](ToneDocument& d) { d.SetFrequency(0, 554.365); }, true},
        {"another frequency", [](ToneDocument& d) { d.SetFrequency(0, 700.0); }, false},
        {"shown in kHz", [](ToneDocument& d) { d.SetFrequencyUnit(0, FrequencyUnit::kHz); }, false},
        {"another reference", [](ToneDocument& d) { d.SetReferencePitch(440); }, false},
        {"the harmonics command", [](ToneDocument& d) { d.FillMultiples(1); }, true},  // row 1 is the fundamental
        {"cleared", [](ToneDocument& d) { d.ClearFrequencies(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, such as the kHz unit or the reference of 440. The
        // reference is then set before the note, because changing it afterwards drops the note, as
        // one of the cases shows.
        document.Restore(DocumentState{});
        document.SetReferencePitch(442);
        document.SetNote(0, "C#5", false, cSharp);
        c.change(document);
        EXPECT_EQ(document.NoteHolds(0), c.holds);
        // The settings carry the note's name just as long as the note holds; after that the row
        // has a bare frequency.
        EXPECT_EQ(document.Settings().rows[0].note.has_value(), c.holds);
    }
}

TEST(ToneDocument, WaveformsFillTheHarmonicsOfRowOneBelowHalfTheRate)
{
    ToneDocument document;
    // Half of 8000 is 4000, so of the odd harmonics of 1000 Hz that a square has, 1000 and 3000
    // fit and 5000 does not.
    document.SetRate(8000);
    // Every row starts with recognisable values, so a row that was cleared, filled or left alone
    // can be told apart below.
    for (std::size_t row = 0; row < kSettingsRows; ++row) {
        document.SetFrequency(row, 7.0);
        document.SetAmplitude(row, 0.7);
    }
    document.SetFrequency(0, 1000.0);
    document.SetAmplitude(0, -1.0);  // no level: it gets 1
    document.FillWaveform(Waveform::Square);
    const DocumentState& state = document.State();
    EXPECT_EQ(state.rows[0].amplitude, 1.0);
    EXPECT_EQ(state.rows[1].frequency, 3000.0);
    EXPECT_EQ(state.rows[1].amplitude, 1.0 / 3.0);
    for (std::size_t row = 2; row < kSettingsRows; ++row) {
        EXPECT_EQ(state.rows[row].frequency, -1.0) << "5 kHz and above do not fit: row " << row + 1;
        EXPECT_EQ(state.rows[row].amplitude, 0.7) << "keeps its level: row " << row + 1;
    }

    // Without a fundamental nothing changes.
    document.SetFrequency(0, -1.0);
    // A copy, not a reference like state above: it must stay as it was while the document is
    // edited again.
    const DocumentState before = document.State();
    document.FillWaveform(Waveform::Sawtooth);
    EXPECT_EQ(document.State(), before);
}

TEST(ToneDocument, StartPhasesAreKeptAndSoundAndTheTriangleTakesItsShape)
{
    ToneDocument document;
    document.SetRate(48000);
    for (std::size_t row = 0; row < 4; ++row) {
        document.SetFrequency(row, 100.0 * (row + 1));
        document.SetAmplitude(row, 1.0);
    }
    // Muted before the phases are chosen, since they are worked out from the rows that sound.
    document.SetMute(3, true);
    document.SetPhases(RowPhases::LowCrest);
    const DocumentState lowCrest = document.State();
    for (std::size_t row = 0; row < 3; ++row) {
        const double degrees = lowCrest.rows[row].phase;
        EXPECT_GE(degrees, 0.0);
        EXPECT_LT(degrees, 360.0);
        EXPECT_EQ(degrees, std::round(degrees * 1000.0) / 1000.0) << "to a thousandth of a degree";
        EXPECT_EQ(document.Sound().rows[row].phase, degrees / 360.0) << "sounds as a fraction of a cycle";
    }
    // Guards against a choice that leaves all phases at zero, which the range and rounding checks
    // above would let through.
    EXPECT_NE(lowCrest.rows[1].phase, 0.0);
    EXPECT_EQ(lowCrest.rows[3].phase, 0.0) << "a muted row is no part of the sum";
    // Run again on rows that already have phases: the result must not depend on them.
    document.SetPhases(RowPhases::LowCrest);
    EXPECT_EQ(document.State(), lowCrest) << "the same rows, the same phases";

    // Kept by a settings file, and given back.
    const KalvoSettings settings = document.Settings();
    EXPECT_EQ(settings.rows[1].phase, lowCrest.rows[1].phase);
    ToneDocument opened;
    opened.Open(settings);
    EXPECT_EQ(opened.State(), lowCrest);

    document.SetPhases(RowPhases::Zero);
    for (const DocumentRow& row : document.State().rows) EXPECT_EQ(row.phase, 0.0);

    // The triangle's partials 3, 7, 11, … alternate in sign: they start half a cycle on.
    document.SetFrequency(0, 100.0);
    document.FillWaveform(Waveform::Triangle);
    // At 48000 Hz the eleventh harmonic, 1100 Hz, is far below the limit, so all six rows are
    // filled.
    const double expected[] = {0.0, 180.0, 0.0, 180.0, 0.0, 180.0};  // harmonics 1, 3, 5, 7, 9, 11
    for (std::size_t row = 0; row < std::size(expected); ++row) {
        EXPECT_EQ(document.State().rows[row].phase, expected[row]) << "row " << row + 1;
    }
    // Filled over the triangle, so the half-cycle starts it left in rows 2, 4 and 6 have to be
    // reset.
    document.FillWaveform(Waveform::Square);
    for (const DocumentRow& row : document.State().rows) EXPECT_EQ(row.phase, 0.0) << "the square starts in phase";
}

TEST(ToneDocument, ListenersHearWhatEachEditChanged)
{
    ToneDocument document;
    std::vector<std::pair<DocumentPart, std::size_t>> heard;
    document.Listen([&](DocumentPart part, std::size_t row) { heard.emplace_back(part, row); });
    const auto rowsHeard = [&](DocumentPart part) {
        std::size_t count = 0;
        for (const auto& [p, row] : heard) count += p == part;
        return count;
    };

    document.SetAmplitude(3, 0.5);
    document.SetMute(4, true);
    document.SetRate(48000);
    // Comparing the whole list checks the order too, and that no edit sends a second notice. The
    // rate belongs to no row and is reported with row 0.
    const std::vector<std::pair<DocumentPart, std::size_t>> single{
        {DocumentPart::Amplitude, 3}, {DocumentPart::Mute, 4}, {DocumentPart::Output, 0}};
    EXPECT_EQ(heard, single);

    heard.clear();
    document.SetAllFrequencyUnits(FrequencyUnit::kHz);
    EXPECT_EQ(rowsHeard(DocumentPart::Frequency), kSettingsRows);
    // With the count above, this shows that nothing but frequencies was reported, one notice for
    // each row, empty rows included.
    EXPECT_EQ(heard.size(), kSettingsRows);

    heard.clear();
    // Restoring reports the output once and these three parts for every row, even where the
    // restored value equals the old one.
    document.Restore(DocumentState{});
    EXPECT_EQ(rowsHeard(DocumentPart::Output), 1u);
    for (const DocumentPart part : {DocumentPart::Frequency, DocumentPart::Amplitude, DocumentPart::Mute}) {
        EXPECT_EQ(rowsHeard(part), kSettingsRows);
    }
}

}  // namespace
