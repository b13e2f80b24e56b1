// The familiar waveforms as harmonic series of row 1. The renderer sums sines
// that all start at phase 0, so a preset can choose only which harmonics sound
// and how loud: the sawtooth (falling, as the sum of sin(nx)/n is) and the
// square come out whole, while the triangle gets its magnitudes but not its
// alternating signs, and sounds like a triangle without looking like one.
// The document fills the rows from the engine's series (SeriesOf), which
// kalvo-render's waveforms use.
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

void TForm1::FillHarmonicPreset(HarmonicPreset preset) { Document.FillWaveform(WaveformOf(preset)); }
