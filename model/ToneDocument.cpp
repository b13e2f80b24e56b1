/*
 * Holds the settings of one tone, overall values plus a row per signal, and tells its listeners
 * which part and row to show again after a change. An edit stores its value first and calls the
 * listeners second, so a listener that reads back sees the new value. Stored values may carry more
 * digits than the fields show: Sound rounds them to the shown figures for what is to be heard,
 * Settings does so for a settings file, and Open takes such settings back in.
 */
#include "ToneDocument.h"

#include <cmath>

#include "EmptyRow.h"
#include "HarmonicSeries.h"
#include "LevelUnits.h"
#include "MultitonePhases.h"
#include "NoteName.h"
#include "PnOcttoFreq.h"
#include "ShownValues.h"

namespace {

// A frequency in Hz as its row shows it in unit: the number of the text.
double NumberOfHertz(double hertz, FrequencyUnit unit)
{
    // Scaled first and rounded afterwards, the reverse of HertzOfTyped, because the format's
    // digits belong to the unit shown: 440 Hz in kHz becomes 0.44.
    return unit == FrequencyUnit::kHz ? AsShown(hertz * 0.001, level_units::kKilohertzFormat)
                                      : AsShown(hertz, level_units::kHertzFormat);
}

// A number typed into a row in unit, as the row takes it: in Hz.
double HertzOfTyped(double number, FrequencyUnit unit)
{
    const char* format = unit == FrequencyUnit::kHz ? level_units::kKilohertzFormat : level_units::kHertzFormat;
    // Rounded in the typed unit before scaling: 1.2345678 kHz reads as 1.234568 and gives 1234.568
    // Hz.
    return AsShown(number, format) * (unit == FrequencyUnit::kHz ? 1000.0 : 1.0);
}

// A ratio as the number its field shows in unit.
double NumberOfLevel(double ratio, LevelUnit unit) { return AsShown(NumberOfRatio(ratio, unit), LevelFormat(unit)); }

// A level typed in unit, as its field takes it.
double RatioOfTyped(double number, LevelUnit unit) { return RatioOfNumber(AsShown(number, LevelFormat(unit)), unit); }

double SecondsPerUnit(DurationUnit unit) { return unit == DurationUnit::Milliseconds ? 0.001 : 1.0; }

}  // namespace

void ToneDocument::Changed(DocumentPart part, std::size_t row)
{
    for (const Listener& listener : listeners_) listener(part, row);
}

void ToneDocument::ChangedRows(DocumentPart part)
{
    for (std::size_t row = 0; row < kSettingsRows; ++row) Changed(part, row);
}

void ToneDocument::ChangedEverything()
{
    Changed(DocumentPart::Output);
    for (const DocumentPart part :
         {DocumentPart::Frequency, DocumentPart::Amplitude, DocumentPart::Mute, DocumentPart::Phase}) {
        ChangedRows(part);
    }
}

void ToneDocument::Restore(const DocumentState& state)
{
    // The reference pitch is not part of the state and stays as it is. A restored note made under
    // another reference is kept, but NoteHolds refuses it and the row counts as a plain frequency.
    state_ = state;
    ChangedEverything();
}

void ToneDocument::SetFrequency(std::size_t row, double hertz)
{
    // The row's note is not cleared here. NoteHolds compares it with the frequency on demand, so a
    // value that shows the same figure keeps the note and a different one suspends it.
    state_.rows[row].frequency = hertz;
    Changed(DocumentPart::Frequency, row);
}

void ToneDocument::SetNote(std::size_t row, const std::string& spelling, bool just, double hertz)
{
    DocumentRow& r = state_.rows[row];
    r.frequency = hertz;
    // The spelling is stored with the reference, the unit and the shown figure it was made under;
    // NoteHolds needs all three to tell whether the row still stands for the note.
    r.note = RowNote{spelling, just, referenceA4_, r.frequencyUnit, ShownHertz(hertz, r.frequencyUnit)};
    Changed(DocumentPart::Frequency, row);
}

void ToneDocument::SetFrequencyUnit(std::size_t row, FrequencyUnit unit)
{
    state_.rows[row].frequencyUnit = unit;
    Changed(DocumentPart::Frequency, row);
}

void ToneDocument::SetAmplitude(std::size_t row, double ratio)
{
    state_.rows[row].amplitude = ratio;
    Changed(DocumentPart::Amplitude, row);
}

void ToneDocument::SetAmplitudeUnit(std::size_t row, LevelUnit unit)
{
    // The ratio itself is untouched, but Sound rounds at the new unit's precision: a stored 1/3 is
    // 0.3333333 as a ratio, while in decibels it shows -9.542 and sounds as about 0.33335.
    state_.rows[row].amplitudeUnit = unit;
    Changed(DocumentPart::Amplitude, row);
}

void ToneDocument::SetMute(std::size_t row, bool mute)
{
    state_.rows[row].mute = mute;
    Changed(DocumentPart::Mute, row);
}

void ToneDocument::SetRate(std::uint32_t rate)
{
    state_.rate = rate;
    Changed(DocumentPart::Output);
}

void ToneDocument::SetBits(std::uint16_t bits)
{
    state_.bits = bits;
    Changed(DocumentPart::Output);
}

void ToneDocument::SetDuration(double seconds)
{
    state_.duration = seconds;
    Changed(DocumentPart::Output);
}

void ToneDocument::SetDurationUnit(DurationUnit unit)
{
    state_.durationUnit = unit;
    Changed(DocumentPart::Output);
}

void ToneDocument::SetOverallAmplitude(double ratio)
{
    state_.amplitude = ratio;
    Changed(DocumentPart::Output);
}

void ToneDocument::SetOverallAmplitudeUnit(LevelUnit unit)
{
    state_.amplitudeUnit = unit;
    Changed(DocumentPart::Output);
}

void ToneDocument::SetReferencePitch(int hertz)
{
    // Row frequencies do not move with the reference. Notes made under the old one stop holding
    // until it is set back, and Settings meanwhile writes those rows as numbers.
    referenceA4_ = hertz;
    Changed(DocumentPart::Output);
}

void ToneDocument::ClearFrequencies()
{
    for (DocumentRow& row : state_.rows) row.frequency = -1.0;
    ChangedRows(DocumentPart::Frequency);
}

void ToneDocument::ClearAmplitudes()
{
    // Negative marks an empty amplitude, because 0 is a level of its own; a frequency is already
    // empty at 0. All rows are stored before the first listener is called.
    for (DocumentRow& row : state_.rows) row.amplitude = -1.0;
    ChangedRows(DocumentPart::Amplitude);
}

void ToneDocument::SetAllAmplitudesToOne()
{
    for (DocumentRow& row : state_.rows) row.amplitude = 1.0;
    ChangedRows(DocumentPart::Amplitude);
}

void ToneDocument::SetAllFrequencyUnits(FrequencyUnit unit)
{
    for (DocumentRow& row : state_.rows) row.frequencyUnit = unit;
    ChangedRows(DocumentPart::Frequency);
}

void ToneDocument::SetAllAmplitudeUnits(LevelUnit unit)
{
    for (DocumentRow& row : state_.rows) row.amplitudeUnit = unit;
    ChangedRows(DocumentPart::Amplitude);
}

// Fills the rows below the first with multiples of its frequency and returns each row's harmonic
// number, 0 for a row left empty. With 1000 Hz, a rate of 8000 and step 2 the result is 1, 3, 0, 0
// and so on, since 5000 Hz is not below 4000.
std::array<int, kSettingsRows> ToneDocument::FillMultiples(int step)
{
    std::array<int, kSettingsRows> multiples{};
    const double f = state_.rows[0].frequency;
    // Written as a negation so that NaN is turned away too. Nothing is changed or announced, and
    // the all-zero result tells FillWaveform to stop.
    if (!(f > 0.0)) return multiples;
    multiples[0] = 1;
    std::size_t row = 1;
    // The limit of kSettingsRows - 1 keeps row inside the arrays, the first row being taken by the
    // fundamental.
    for (const Harmonic& harmonic : HarmonicSeries(f, state_.rate, step, kSettingsRows - 1)) {
        state_.rows[row].frequency = harmonic.hertz;
        multiples[row++] = harmonic.number;
    }
    // Rows past the end of the series are emptied, so no frequency from before sounds along with
    // it.
    for (; row < kSettingsRows; ++row) state_.rows[row].frequency = -1.0;
    ChangedRows(DocumentPart::Frequency);
    return multiples;
}

void ToneDocument::FillWaveform(Waveform waveform)
{
    const WaveformSeries partials = SeriesOf(waveform);
    const std::array<int, kSettingsRows> harmonic = FillMultiples(partials.step);
    if (harmonic[0] == 0) return;
    // Without a level of its own the fundamental would be a muted row, and
    // the series no waveform at all.
    if (state_.rows[0].amplitude < 0.0) state_.rows[0].amplitude = 1.0;
    const double fundamental = state_.rows[0].amplitude;
    for (std::size_t row = 1; row < kSettingsRows; ++row) {
        // The level falls with the harmonic number: a fundamental of 0.9 and a power of 2 give
        // harmonic 3 a level of 0.1. Rows without a harmonic keep their amplitude, their frequency
        // being empty.
        if (harmonic[row] != 0) state_.rows[row].amplitude = fundamental / std::pow(harmonic[row], partials.power);
    }
    ChangedRows(DocumentPart::Amplitude);
    // The triangle's harmonics 3, 7, 11, … are inverted: half a cycle on.
    for (std::size_t row = 0; row < kSettingsRows; ++row) {
        // An empty row has number 0, whose remainder is 0, so its phase is reset as well.
        state_.rows[row].phase = partials.alternates && harmonic[row] % 4 == 3 ? 180.0 : 0.0;
    }
    ChangedRows(DocumentPart::Phase);
}

void ToneDocument::SetPhases(RowPhases phases)
{
    // Starts at zero for all rows, which is the whole result for a rule other than LowCrest, and
    // what rows left out of the calculation get.
    std::array<double, kSettingsRows> degrees{};
    if (phases == RowPhases::LowCrest) {
        // Phases are worked out from the rounded values that will sound, not from the stored ones.
        const SoundRequest sound = Sound();
        std::vector<PhasedTone> tones;
        std::vector<std::size_t> rows;
        for (std::size_t k = 0; k < kSettingsRows; ++k) {
            const SoundRow& row = sound.rows[k];
            // Silent rows and those at or above half the rate are left out. Dividing by 2.0 keeps
            // the half of an odd rate.
            if (row.muted || !(row.ratio > 0.0) || !(row.frequency < sound.rate / 2.0)) continue;
            tones.push_back(PhasedTone{row.frequency, row.ratio});
            // Remembers which row each tone came from, as skipped rows make the two indexes
            // differ.
            rows.push_back(k);
        }
        const auto samples = static_cast<std::uint64_t>(sound.duration * sound.rate);
        const std::vector<double> cycles = MultitonePhases(PhaseRule::LowCrest, tones, sound.rate, samples);
        for (std::size_t m = 0; m < rows.size(); ++m) {
            // Kept to a thousandth of a degree, as a settings file writes it.
            const double rounded = std::round(cycles[m] * 360000.0) / 1000.0;
            // Rounding can reach a full turn: 0.9999999 cycles becomes 360.0, which is stored as 0
            // to keep phases below 360.
            degrees[rows[m]] = rounded >= 360.0 ? 0.0 : rounded;
        }
    }
    for (std::size_t k = 0; k < kSettingsRows; ++k) state_.rows[k].phase = degrees[k];
    ChangedRows(DocumentPart::Phase);
}

bool ToneDocument::NoteHolds(std::size_t row) const
{
    const DocumentRow& r = state_.rows[row];
    // Exact comparison works because both figures come from ShownHertz in the same unit; the unit
    // is therefore checked first.
    return r.note && r.frequency > 0.0 && r.note->referenceA4 == referenceA4_ && r.note->unit == r.frequencyUnit &&
           ShownHertz(r.frequency, r.frequencyUnit) == r.note->shownHertz;
}

SoundRequest ToneDocument::Sound() const
{
    SoundRequest sound;
    sound.rate = state_.rate;
    sound.bits = state_.bits;
    sound.duration = state_.duration;
    // What the fields show is what sounds: a value computed to more digits
    // (a note, a harmonic) is taken as its text reads, and one too small to
    // show is none.
    sound.amplitude = state_.amplitude >= 0.0 ? ShownRatio(state_.amplitude, state_.amplitudeUnit) : state_.amplitude;
    for (std::size_t k = 0; k < kSettingsRows; ++k) {
        const DocumentRow& row = state_.rows[k];
        SoundRow& s = sound.rows[k];
        // Emptiness is judged after rounding: 0.0004 Hz in a row showing hertz reads 0.000 and
        // leaves the row muted.
        const double hertz = row.frequency > 0.0 ? ShownHertz(row.frequency, row.frequencyUnit) : 0.0;
        const bool hasFrequency = hertz > 0.0;
        const bool hasAmplitude = row.amplitude >= 0.0;
        s.frequency = hasFrequency ? hertz : kEmptyRowValue;
        s.ratio = hasAmplitude ? ShownRatio(row.amplitude, row.amplitudeUnit) : kEmptyRowValue;
        s.muted = row.mute || !hasFrequency || !hasAmplitude;
        // Degrees become cycles: 90 gives 0.25.
        s.phase = row.phase / 360.0;
    }
    return sound;
}

KalvoSettings ToneDocument::Settings() const
{
    KalvoSettings settings;
    settings.rate = state_.rate;
    settings.bits = state_.bits;
    settings.amplitudeUnit = state_.amplitudeUnit;
    settings.amplitude = state_.amplitude >= 0.0 ? NumberOfLevel(state_.amplitude, state_.amplitudeUnit) : 0.8;
    settings.durationUnit = state_.durationUnit;
    const bool milliseconds = state_.durationUnit == DurationUnit::Milliseconds;
    // Converted before rounding, so the three decimals apply to the unit: 0.0123 s is written as
    // 12.3 in milliseconds but as 0.012 in seconds.
    settings.duration =
        AsShown(milliseconds ? state_.duration * 1000.0 : state_.duration, level_units::kDurationFormat);
    settings.referenceA4 = referenceA4_;
    for (std::size_t k = 0; k < kSettingsRows; ++k) {
        const DocumentRow& row = state_.rows[k];
        SignalRowSettings& r = settings.rows[k];
        r.frequencyUnit = row.frequencyUnit;
        // A note that holds is written by name without a number, and Open computes its frequency
        // again from the name and the reference pitch.
        if (NoteHolds(k)) {
            r.note = row.note->spelling;
            r.justIntonation = row.note->just;
        } else if (row.frequency > 0.0) {
            r.frequency = NumberOfHertz(row.frequency, row.frequencyUnit);
        }
        r.amplitudeUnit = row.amplitudeUnit;
        if (row.amplitude >= 0.0) r.amplitude = NumberOfLevel(row.amplitude, row.amplitudeUnit);
        r.mute = row.mute;
        r.phase = row.phase;
    }
    return settings;
}

void ToneDocument::Open(const KalvoSettings& settings)
{
    // Built aside and assigned whole at the end, so listeners meet only the complete state, and a
    // row given neither note nor number does not inherit the former row's.
    DocumentState state;
    state.rate = settings.rate;
    state.bits = settings.bits;
    referenceA4_ = settings.referenceA4;
    state.durationUnit = settings.durationUnit;
    // A duration too short to show keeps what was there, as leaving its edit does.
    const double shownDuration = AsShown(settings.duration, level_units::kDurationFormat);
    state.duration = shownDuration > 0.0 ? shownDuration * SecondsPerUnit(settings.durationUnit) : state_.duration;
    state.amplitudeUnit = settings.amplitudeUnit;
    state.amplitude = RatioOfTyped(settings.amplitude, settings.amplitudeUnit);
    for (std::size_t k = 0; k < kSettingsRows; ++k) {
        const SignalRowSettings& r = settings.rows[k];
        DocumentRow& row = state.rows[k];
        row.frequencyUnit = r.frequencyUnit;
        // A readable note wins over a number; a name that cannot be read falls through to the
        // row's frequency, if it has one.
        const std::optional<NoteName> note = r.note ? ReadNoteName(*r.note) : std::nullopt;
        if (note) {
            // As the scale panel's arrow copies it: the computed frequency itself.
            row.frequency =
                NoteHertz(*note, r.justIntonation ? kJustIntonation : kEqualTemperament, settings.referenceA4);
            // Recorded under the reference and unit just opened, so NoteHolds accepts the note at
            // once.
            row.note = RowNote{Spelling(*note), r.justIntonation, settings.referenceA4, r.frequencyUnit,
                               ShownHertz(row.frequency, r.frequencyUnit)};
        } else if (r.frequency) {
            row.frequency = HertzOfTyped(*r.frequency, r.frequencyUnit);
        }
        row.amplitudeUnit = r.amplitudeUnit;
        if (r.amplitude) row.amplitude = RatioOfTyped(*r.amplitude, r.amplitudeUnit);
        row.mute = r.mute;
        row.phase = r.phase;
    }
    state_ = state;
    ChangedEverything();
}
