// A band for noise: Butterworth high-pass and low-pass filters of order 16,
// the -3 dB points at the band's edges, each falling 96 dB an octave beyond
// its edge (6 dB an octave per order: more than 80 dB down across the third
// of an octave centred there), the band itself flat within 0.001 dB
// from half an octave inside either edge. Made by the bilinear transform,
// its edges prewarped so that they fall where they are asked for at any
// rate; run as cascades of biquads in transposed direct form II, which keep
// poles this close to the unit circle (a 20 Hz edge at 48 kHz) exact in
// double precision. Plain C++, inside the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class ButterworthBand {
public:
    static constexpr int kOrder = 16;
    /// Values of a caller's state: two for each biquad of both filters.
    static constexpr std::size_t kStateValues = 2 * kOrder;
    /// The most frames a band's slowest response may take to die down
    /// (WarmUp): a lower edge would make every segment of a noise cost
    /// this many frames more.
    static constexpr std::uint64_t kMostWarmUp = std::uint64_t{1} << 20;

    /// The band from low to high Hz at rate; 0 leaves an edge open.
    /// Throws std::invalid_argument unless 0 <= low < high < rate / 2 (or
    /// high is 0), std::length_error when WarmUp() would pass kMostWarmUp.
    ButterworthBand(double low, double high, std::uint32_t rate);

    /// Whether it has no edge and passes everything.
    bool PassesAll() const noexcept { return count_ == 0; }
    /// The filters over count values in place; state holds kStateValues
    /// values, 0 at rest, and goes on from run to run.
    void FilterRun(double* values, std::size_t count, double* state) const noexcept;
    /// Frames after which the slowest pole's response is below 1e-12 of its
    /// start (with the cascade's growth, the whole response is below 1e-8).
    std::uint64_t WarmUp() const noexcept { return warmUp_; }

    /// The lowest low edge whose warm-up stays within kMostWarmUp at rate.
    static double LowestEdge(std::uint32_t rate);

private:
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };
    std::array<Biquad, 2 * kOrder / 2> sections_{};
    std::size_t count_ = 0;
    std::uint64_t warmUp_ = 0;
};
