// Where in its cycle a tone is at sample n, without the loss of bits that
// forming 2 pi f n / fs in double precision suffers once n is large: at 12
// hours and 24 kHz the phase runs to 6e9 radians, whose last bit is already
// worth 1e-6 radians. Here the product f x n is kept whole and reduced modulo
// fs exactly, so the fraction of a cycle comes out within a few units of its
// last bit whatever n is.
#pragma once

#include <cmath>
#include <cstdint>

/// frac(f x n / fs) in [0, 1], for 0 <= f < fs / 2, n < 2^32 and fs an integer below 2^32.
inline double CyclesAt(double frequency, std::uint64_t n, double sampleRate) noexcept
{
    const double samples = static_cast<double>(n);  // exact: n < 2^53
    // f x n = hi + lo exactly (the fused multiply-add gives the rounding error).
    const double hi = frequency * samples;
    const double lo = std::fma(frequency, samples, -hi);
    // hi < 2^47 and q x fs is a whole number, so hi - q x fs is a multiple of
    // hi's last bit below 2 fs in size: exactly representable, and the fused
    // operation gives it exactly even when the quotient's rounding makes q off by one.
    const double q = std::floor(hi / sampleRate);
    double rest = std::fma(-q, sampleRate, hi) + lo;
    if (rest < 0.0) rest += sampleRate;
    if (rest >= sampleRate) rest -= sampleRate;
    return rest / sampleRate;
}
