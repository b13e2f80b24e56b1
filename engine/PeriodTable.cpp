#include "PeriodTable.h"

#include <algorithm>
#include <complex>
#include <stdexcept>

#include "CycleSine.h"

namespace {

// The sum's RMS is the root of the half sum of squares; the table is held to
// this part of it, half the 1e-9 of full scale promised (a peak is never
// below the RMS), the other half left to the roundings.
constexpr double kTolerance = 5e-10;
constexpr std::size_t kFewestKnots = 64;

// The Taylor remainder after degree 7 at half a knot, |a| (pi n / M)^8 / 8!,
// summed over the harmonics.
double RemainderBound(const std::vector<Partial>& harmonics, std::size_t knots)
{
    constexpr double kFactorial8 = 40320.0;
    double bound = 0.0;
    for (const Partial& h : harmonics) {
        const double x = cycle_sine::kPi * static_cast<double>(h.order) / static_cast<double>(knots);
        const double x2 = x * x, x4 = x2 * x2;
        bound += std::abs(h.amplitude) * x4 * x4 / kFactorial8;
    }
    return bound;
}

// An inverse FFT in place, without the 1/M: z[j] = sum over n of Z[n] w^(n j),
// w = e^(2 pi i / M), M a power of two. The twiddles are sines of exact
// fractions of a cycle (cycle_sine), so no rounded 2 pi enters them.
void InverseFft(std::vector<std::complex<double>>& z, const std::vector<std::complex<double>>& twiddles)
{
    const std::size_t M = z.size();
    for (std::size_t i = 1, j = 0; i < M; ++i) {
        std::size_t bit = M >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(z[i], z[j]);
    }
    for (std::size_t half = 1; half < M; half <<= 1) {
        const std::size_t stride = M / (2 * half);
        for (std::size_t start = 0; start < M; start += 2 * half) {
            for (std::size_t k = 0; k < half; ++k) {
                const std::complex<double> t = z[start + k + half] * twiddles[k * stride];
                z[start + k + half] = z[start + k] - t;
                z[start + k] += t;
            }
        }
    }
}

}  // namespace

std::size_t PeriodTable::KnotsFor(const std::vector<Partial>& harmonics)
{
    double squares = 0.0;
    std::uint64_t highest = 0;
    for (const Partial& h : harmonics) {
        squares += h.amplitude * h.amplitude;
        highest = std::max(highest, h.order);
    }
    if (highest == 0 || squares == 0.0) return 0;
    const double tolerance = kTolerance * std::sqrt(squares / 2.0);
    // Every harmonic below half the knots, as the transform needs.
    std::size_t knots = kFewestKnots;
    while (knots / 2 <= highest || RemainderBound(harmonics, knots) > tolerance) {
        if (knots == kMostKnots) return 0;
        knots *= 2;
    }
    return knots;
}

PeriodTable::PeriodTable(const std::vector<Partial>& harmonics) : knots_(KnotsFor(harmonics))
{
    if (knots_ == 0) throw std::length_error("a waveform's table would pass its memory limit");
    const std::size_t M = knots_;
    coefficients_.assign(M * kCoefficients, 0.0);
    std::vector<std::complex<double>> twiddles(M / 2);
    for (std::size_t k = 0; k < M / 2; ++k) {
        double sine = 0.0, cosine = 0.0;
        cycle_sine::SinCos(static_cast<double>(k) / static_cast<double>(M), sine, cosine);
        twiddles[k] = {cosine, sine};
    }
    // Coefficient k at knot j is the k-th derivative in knot units over k!:
    //   sum over n of a_n (2 pi n / M)^k / k! sin(2 pi n j / M + k pi / 2),
    // the imaginary part of an inverse transform whose bin n holds
    // a_n (2 pi n / M)^k / k! i^k. Two coefficients share one transform: the
    // real sequences r and s come out of the spectrum R + i S, where a real
    // sequence's spectrum has, for each sine b sin(2 pi n j / M + phi),
    // b e^(i phi) / 2i at bin n and its conjugate at bin M - n.
    std::vector<std::complex<double>> z(M);
    for (std::size_t k = 0; k < kCoefficients; k += 2) {
        std::fill(z.begin(), z.end(), std::complex<double>{});
        for (const Partial& h : harmonics) {
            const double x = 2.0 * cycle_sine::kPi * static_cast<double>(h.order) / static_cast<double>(M);
            double scale = h.amplitude;
            for (std::size_t p = 1; p <= k; ++p) scale *= x / static_cast<double>(p);
            const double next = scale * x / static_cast<double>(k + 1);
            // e^(i k pi / 2) / 2i for the two orders k and k + 1.
            const std::complex<double> turn[4] = {{0.0, -0.5}, {0.5, 0.0}, {0.0, 0.5}, {-0.5, 0.0}};
            const std::complex<double> r = scale * turn[k % 4];
            const std::complex<double> s = next * turn[(k + 1) % 4];
            const std::size_t n = static_cast<std::size_t>(h.order);
            // R + i S at bin n, and conj(R) + i conj(S) at bin M - n.
            z[n] += r + std::complex<double>(0.0, 1.0) * s;
            z[M - n] += std::conj(r) + std::complex<double>(0.0, 1.0) * std::conj(s);
        }
        InverseFft(z, twiddles);
        for (std::size_t j = 0; j < M; ++j) {
            coefficients_[j * kCoefficients + k] = z[j].real();
            coefficients_[j * kCoefficients + k + 1] = z[j].imag();
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// With AVX2 the loop runs four samples at a time, their coefficients gathered.
__attribute__((target_clones("avx2,fma", "default")))
#endif
void PeriodTable::Values(double* values, std::size_t count) const noexcept
{
    for (std::size_t i = 0; i < count; ++i) values[i] = At(values[i]);
}
