// Noise keyed by frame and channel, as the dither is: the value at a frame
// depends on the seed, the noise, the channel and the frame alone, so threads
// and blocks do not change it. White noise is Gaussian, a ziggurat's draw
// (ZigguratGaussian.h) keyed by them. Pink noise is that
// white noise through Paul Kellet's filter (six one-pole sections and a
// direct term, within 0.05 dB of -3.01 dB per octave above 9.2 Hz at
// 44.1 kHz, a function of the frequency against the rate, so as good at
// any rate above its corner); brown noise through a short correcting filter
// and a leaky integrator (-6.02 dB per octave within 0.1 dB up to 46 % of
// the rate). A filter needs its past: each segment of kSegment frames is
// filtered from WarmUp() frames before it, from rest, so that where a
// segment's filtering begins never depends on which blocks went before
// (by then what is left of the filters' response is below 1e-8); a
// caller's state carries the filters from one block to the next within a
// segment. A noise may be limited to a band (ButterworthBand), after its
// colour; its warm-up is then longer by the band's. Every noise has unit
// RMS. Plain C++, inside the engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ButterworthBand.h"
#include "ToneMix.h"

class NoiseSource {
public:
    /// Frames filtered as one run, from WarmUp() frames before them.
    static constexpr std::uint64_t kSegment = 131072;
    /// Values of a caller's state for one channel of one noise.
    static constexpr std::size_t kStateValues = 17 + ButterworthBand::kStateValues;

    /// The stream'th noise of a mix, of color, with seed, through band.
    NoiseSource(NoiseColor color, std::uint64_t seed, std::uint64_t stream, const ButterworthBand& band);

    NoiseColor Color() const { return color_; }
    /// Marks a state as holding no segment.
    static void ClearState(double* state) noexcept;
    /// The unit-RMS noise of channel at frames first … first + count - 1 into
    /// out; a run never crosses a segment's end. state carries the filters
    /// from the last call with it (ClearState first).
    void Fill(std::uint64_t first, std::size_t count, std::uint16_t channel, double* state, double* out) const noexcept;

    /// The frames filtered before a segment: where less than 1e-16 of the
    /// energy of the filters' impulse response is left to come (to a run of
    /// 256), so that a segment starts within 1e-8 of the noise's RMS of an
    /// endless filter's output.
    std::uint64_t WarmUp() const noexcept { return warmUp_; }

private:
    /// The white noise of channel (unit variance) at frames first … first + count - 1 into out.
    void WhiteRun(std::uint64_t first, std::size_t count, std::uint16_t channel, double* out) const noexcept;
    /// What a channel's frames are counted from: frame n draws from key + n x ziggurat::kStep.
    std::uint64_t ChannelKey(std::uint16_t channel) const noexcept;

    /// The filters (colour, then band) over frames first … first + count - 1
    /// in place, then times gain; filters go on from the run before.
    void FilterRun(double* values, std::size_t count, std::uint64_t first, double gain,
                   double* filters) const noexcept;

    NoiseColor color_;
    ButterworthBand band_;
    std::uint64_t warmUp_;
    std::uint64_t key_;
    double gain_ = 1.0;  // to unit RMS
};
