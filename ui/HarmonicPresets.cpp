// The familiar waveforms as harmonic series of row 1: which harmonics sound,
// how loud, and where each starts. The sawtooth (falling, as the sum of
// sin(nx)/n is) and the square start every row at phase 0; the triangle's
// partials alternate in sign, which its rows 3, 7, 11, … take as a start half
// a cycle on. The document fills the rows from the engine's series
// (SeriesOf), which kalvo-render's waveforms use.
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
