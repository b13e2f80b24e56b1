// The tone the user edits, kept in one place: the twenty rows, the output
// settings and the reference pitch, each value as taken (what a field holds
// once its typing has been read) with the unit it is shown in. The window's
// controls show it and edit it, undo keeps its states, settings files are
// made of it and give one back, and every consumer renders the sound it asks
// for (Sound). kalvo-render makes one of a settings file, so both programs
// take a file's rows by the same rules. Plain C++.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KalvoSettings.h"
#include "ToneMix.h"

/// The scale panel's note a row's frequency came from, kept for settings
/// files while the row still shows what the note gave.
struct RowNote {
    std::string spelling;  ///< "A4", "C#5", "Bb3"
    bool just = false;     ///< just intonation rather than equal temperament
    int referenceA4 = 440;
    FrequencyUnit unit = FrequencyUnit::Hz;  ///< the row's unit when the note was set
    double shownHertz = 0.0;                 ///< what the row showed then, read back
    bool operator==(const RowNote&) const = default;
};

struct DocumentRow {
    double frequency = -1.0;  ///< Hz; not above 0: empty
    FrequencyUnit frequencyUnit = FrequencyUnit::Hz;
    double amplitude = -1.0;  ///< a ratio; negative: empty
    LevelUnit amplitudeUnit = LevelUnit::Ratio;
    bool mute = false;
    std::optional<RowNote> note;
    double phase = 0.0;  ///< the start phase in degrees, 0 up to 360
    bool operator==(const DocumentRow&) const = default;
};

/// Everything that decides the sound: one undo step keeps one.
struct DocumentState {
    std::uint32_t rate = 11025;
    std::uint16_t bits = 16;
    double duration = 0.5;  ///< seconds
    DurationUnit durationUnit = DurationUnit::Seconds;
    double amplitude = 0.8;  ///< the overall amplitude's ratio; negative: empty
    LevelUnit amplitudeUnit = LevelUnit::Ratio;
    std::array<DocumentRow, kSettingsRows> rows{};
    bool operator==(const DocumentState&) const = default;
};

/// One signal as the render takes it.
struct SoundRow {
    double frequency = 0.0;  ///< Hz
    double ratio = 0.0;
    bool muted = false;
    double phase = 0.0;  ///< where it starts in its cycle, 0 … 1
};

/// What every consumer renders: the window's save, preview, peak, tone view
/// and live sound, and kalvo-render's rows of a settings file.
struct SoundRequest {
    std::uint32_t rate = 11025;
    std::uint16_t bits = 16;
    double duration = 0.5;   ///< seconds
    double amplitude = 0.8;  ///< the overall amplitude's ratio; negative: none given
    std::array<SoundRow, kSettingsRows> rows{};
};

/// What an edit changed: a row's frequency (with its unit and note), its
/// amplitude (with its unit), its mute, its start phase (no control shows
/// it), or the output settings and the reference pitch.
enum class DocumentPart { Frequency, Amplitude, Mute, Phase, Output };

/// How the 合成 menu sets the start phases of all rows.
enum class RowPhases { Zero, LowCrest };

class ToneDocument {
public:
    /// Told of each part an edit changed, after it changed; row is the row
    /// (from 0) of a row's part.
    using Listener = std::function<void(DocumentPart part, std::size_t row)>;

    const DocumentState& State() const { return state_; }
    const DocumentRow& Row(std::size_t row) const { return state_.rows[row]; }
    int ReferencePitch() const { return referenceA4_; }

    /// Listeners hear of every change, after it is made.
    void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }

    // Edits. Each tells the listeners of what it changed.
    /// The whole state, as undo puts it back.
    void Restore(const DocumentState& state);
    /// A typed or computed frequency. The row's note stays, and holds while
    /// the row shows what it gave (NoteHolds).
    void SetFrequency(std::size_t row, double hertz);
    /// The scale panel's note, computed at the reference pitch, with the note kept.
    void SetNote(std::size_t row, const std::string& spelling, bool just, double hertz);
    void SetFrequencyUnit(std::size_t row, FrequencyUnit unit);
    void SetAmplitude(std::size_t row, double ratio);
    void SetAmplitudeUnit(std::size_t row, LevelUnit unit);
    void SetMute(std::size_t row, bool mute);
    void SetRate(std::uint32_t rate);
    void SetBits(std::uint16_t bits);
    void SetDuration(double seconds);
    void SetDurationUnit(DurationUnit unit);
    void SetOverallAmplitude(double ratio);
    void SetOverallAmplitudeUnit(LevelUnit unit);
    void SetReferencePitch(int hertz);

    // The bulk commands.
    void ClearFrequencies();
    void ClearAmplitudes();
    void SetAllAmplitudesToOne();
    void SetAllFrequencyUnits(FrequencyUnit unit);
    void SetAllAmplitudeUnits(LevelUnit unit);
    /// Rows 2 to 20 get row 1's harmonics 1 + step, 1 + 2 step, … below half
    /// the rate; the rows from the first one that does not fit lose their
    /// frequency. The harmonic each row got (row 1: 1); all 0, and nothing
    /// changed, while row 1 has no frequency.
    std::array<int, kSettingsRows> FillMultiples(int step);
    /// A waveform's harmonics of row 1 as FillMultiples gives them, each at
    /// the waveform's level against row 1's (an empty row 1 level becomes 1),
    /// and its shape: a partial of the triangle's that alternates in sign
    /// starts half a cycle on (180 degrees), every other row at 0.
    void FillWaveform(Waveform waveform);
    /// Every row's start phase: all 0, or for the rows that sound the phases
    /// that keep their sum's crest factor low (MultitonePhases, LowCrest),
    /// to a thousandth of a degree; the others 0.
    void SetPhases(RowPhases phases);

    /// Whether a row's note still names what it shows.
    bool NoteHolds(std::size_t row) const;

    /// The sound the rows ask for: a muted row, and one without a frequency
    /// or an amplitude, is a silent signal (kEmptyRowValue) that keeps the
    /// set valid.
    SoundRequest Sound() const;

    /// The settings a file keeps: each value as its field shows it, a note
    /// instead of a frequency while it holds.
    KalvoSettings Settings() const;
    /// Takes settings as if every value were typed into its field; a rate or
    /// a depth the window does not offer is taken as it is (the caller
    /// decides whether it renders it).
    void Open(const KalvoSettings& settings);

private:
    void Changed(DocumentPart part, std::size_t row = 0);
    void ChangedRows(DocumentPart part);
    void ChangedEverything();

    DocumentState state_;
    int referenceA4_ = 440;
    std::vector<Listener> listeners_;
};
