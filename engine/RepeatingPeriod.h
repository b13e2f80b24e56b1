// A tone whose samples repeat: when frequency / rate is a fraction p / q in
// lowest terms, sample n of a sum of harmonics is sample n mod q, for p
// whole cycles fill q samples. One period of samples is then worked out
// exactly, by a single inverse DFT of length q (harmonic k at bin k p, which
// stays below q / 2 as k f stays below half the rate), and the sound is
// that period over and over: no phase to step, no table to interpolate.
// Every frequency of whole hertz has such a period at every whole rate, and
// so do halves, tenths or thousandths of a hertz, when the period is short
// enough. Plain C++, inside the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PeriodTable.h"

class RepeatingPeriod {
public:
    /// The longest period taken: 8 MB of samples.
    static constexpr std::uint64_t kMostSamples = std::uint64_t{1} << 20;

    /// The samples q after which a tone of frequency repeats exactly at rate
    /// (frequency = F / d exactly for a whole F and d up to 1000, and q the
    /// denominator of F / (d rate) in lowest terms), when q is at most
    /// kMostSamples and has no prime factor above 7 (what the transform is
    /// made of); otherwise 0.
    static std::uint64_t PeriodOf(double frequency, std::uint32_t rate);

    /// One period of samples of the harmonics of frequency at rate, shifted
    /// by phase (a fraction of a cycle of the fundamental); period is
    /// PeriodOf's. Throws std::bad_alloc.
    RepeatingPeriod(const std::vector<Partial>& harmonics, double frequency, std::uint32_t rate, std::uint64_t period,
                    double phase);

    /// Samples first … first + count - 1 into out.
    void Fill(std::uint64_t first, std::size_t count, double* out) const noexcept;
    const std::vector<double>& Samples() const noexcept { return samples_; }

private:
    std::vector<double> samples_;
};
