// The pictures of a tone: what the rows describe, read as collecting the
// settings would read them (without collecting them), its first samples as
// the renderer writes them, and where its lines stand in a spectrum. Drawn by
// the window's small view and by the large view; no widget here.
#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "LiveTone.h"
#include "SampleRanges.h"
#include "ToneColours.h"
#include "ToneDocument.h"

struct ToneSnapshot {
    struct Row {
        int row = 0;  ///< 1 … 20
        double frequency = 0.0;
        double ratio = 0.0;
        double phase = 0.0;  ///< where it starts in its cycle, 0 … 1
        bool operator==(const Row&) const = default;
    };
    std::uint32_t rate = 0;
    std::uint16_t bits = 16;
    double duration = 0.0;
    double amp = 0.0;
    /// Rows that sound, in row order: not muted, not empty, ratio above 0.
    /// Rows at or above half the rate are among them (the render refuses those).
    std::vector<Row> rows;
    bool operator==(const ToneSnapshot&) const = default;

    double Nyquist() const { return rate * 0.5; }
    bool Playable(const Row& row) const { return row.frequency < Nyquist(); }
};

/// The tone a sound request describes; an overall amplitude not given is
/// setAmp, the one the render last took.
ToneSnapshot SnapshotOf(const SoundRequest& sound, double setAmp);
/// The tone live playback plays for a snapshot (its peak not yet searched).
LiveTone LiveToneOf(const ToneSnapshot& snapshot);

struct WaveSamples {
    std::uint32_t rate = 0;
    std::uint16_t bits = 16;
    /// The PCM values of samples 0 … count - 1, as the renderer writes them.
    std::vector<std::int32_t> samples;
    /// The samples' lowest and highest over any run, for drawing them a pixel column at a time.
    SampleRanges ranges;
    bool silent = true;      ///< nothing sounds: a flat line at the zero level
    bool wholePeak = true;   ///< normalized by the whole sound's peak (else by its start's)
    bool refused = false;    ///< a row at or above half the rate: the render would refuse the set
    /// The samples' peak against their RMS (0 for silence): the sound's crest
    /// factor where the span holds whole periods of every row (harmonics of the lowest).
    double crest = 0.0;
    double Seconds() const { return rate > 0 ? samples.size() / static_cast<double>(rate) : 0.0; }
    /// The PCM value of silence, and of full scale above it.
    double ZeroLevel() const { return bits == 8 ? 128.0 : 0.0; }
    double FullScale() const { return bits == 8 ? 128.0 : 32768.0; }
    /// A sample as a fraction of full scale.
    double Relative(std::int32_t value) const { return (value - ZeroLevel()) / FullScale(); }
};

/// A few periods of the lowest playable row (at most 40 ms times zoom, at
/// most the sound), computed with the engine. Its cost grows with the sound
/// (the peak is searched first): never on the GUI thread but in tests.
WaveSamples WaveformOf(const ToneSnapshot& tone, double zoom = 1.0);

/// The lowest and highest sample among those whose place falls in pixel
/// column column of columns (sample i at i / (count - 1) of the width). For
/// a waveform with more samples than columns, its ranges built.
SampleRanges::Span WaveColumn(const WaveSamples& wave, int columns, int column);

struct SpectrumLine {
    int row = 0;
    double frequency = 0.0;
    double level = 0.0;  ///< dB relative to the strongest row
    double x = 0.0;      ///< in the plot: logarithmic from kSpectrumLowest to half the rate
    double top = 0.0;    ///< the line's top; the plot's bottom is -60 dB
    bool warning = false;  ///< at or above half the rate
};

inline constexpr double kSpectrumLowest = 10.0;  ///< Hz at the plot's left edge
inline constexpr double kSpectrumRange = 60.0;   ///< dB from the top to the bottom of the plot

std::vector<SpectrumLine> SpectrumOf(const ToneSnapshot& tone, const QRectF& plot);

/// "13.6 ms", "2.00 ms", "0.083 ms": a span's length for a corner.
QString SpanText(double seconds);

/// What the picture shows, in words for a screen reader: the span of the
/// waveform, the lowest tone and how many sound.
/// The crest factor as the views write it: 1.47.
QString CrestText(const WaveSamples& wave);
QString ToneDescription(const ToneSnapshot& tone, const WaveSamples& wave);

/// Draws the waveform into plot, with or without axes: a line through the
/// samples while there are at most two to a pixel column (and the samples as
/// points when they are five pixels apart or more), else a stroke from the
/// lowest to the highest sample of each column, so that a paint costs what
/// the plot's width costs, whatever the number of samples; of those columns
/// only the ones within asked, when it is given (a cursor's strip, say).
void PaintWaveform(QPainter& painter, const QRectF& plot, const WaveSamples& wave, bool axes, const ToneColours& colours,
                   const std::optional<QRectF>& asked = std::nullopt);
/// Draws the spectrum's lines, the line at half the rate, with or without axes.
void PaintSpectrum(QPainter& painter, const QRectF& plot, const ToneSnapshot& tone, bool axes,
                   const ToneColours& colours);
