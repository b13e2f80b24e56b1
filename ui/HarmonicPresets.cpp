// The familiar waveforms as harmonic series of row 1. The renderer sums sines
// that all start at phase 0, so a preset can choose only which harmonics sound
// and how loud: the sawtooth (falling, as the sum of sin(nx)/n is) and the
// square come out whole, while the triangle gets its magnitudes but not its
// alternating signs, and sounds like a triangle without looking like one.
// The series are the engine's (SeriesOf), which kalvo-render's waveforms use.
#include <cmath>

#include "Kalvo_main.h"
#include "ToneMix.h"

namespace {

Waveform WaveformOf(TForm1::HarmonicPreset preset)
{
    switch (preset) {
    case TForm1::HarmonicPreset::Sawtooth:
        return Waveform::Sawtooth;
    case TForm1::HarmonicPreset::Square:
        return Waveform::Square;
    case TForm1::HarmonicPreset::Triangle:
        return Waveform::Triangle;
    }
    return Waveform::Sawtooth;
}

}  // namespace

void TForm1::FillHarmonicPreset(HarmonicPreset preset)
{
    const WaveformSeries partials = SeriesOf(WaveformOf(preset));
    // The frequencies exactly as the harmonics command fills them; a row past
    // the last harmonic that fits loses its frequency and keeps the rest, as
    // there, so that it is silent whatever its amplitude shows.
    const std::array<int, kRows> harmonic = FillMultiples(partials.step);
    if (harmonic[1] == 0) return;
    // Without a level of its own the fundamental would be muted when the
    // settings are collected, and the series would be no waveform at all.
    if (AmpRow[1].GetValue() < 0.0) AmpRow[1].SetValue(1.0);
    const double fundamental = AmpRow[1].GetValue();
    for (int row = 2; row <= kSignalRows; ++row) {
        if (harmonic[row] != 0) AmpRow[row].SetValue(fundamental / std::pow(harmonic[row], partials.power));
    }
}
