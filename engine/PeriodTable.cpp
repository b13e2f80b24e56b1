#include "PeriodTable.h"

#include <algorithm>
#include <complex>
#include <stdexcept>

#include "CycleSine.h"
#include "SineKernels.h"

#ifdef KALVO_X86_KERNELS
#include <immintrin.h>
#endif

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

#ifdef KALVO_X86_KERNELS
namespace {

// At for four phases at a time, their coefficients gathered: the same
// operations in the same order as At (a multiply, then an add, at each
// step), so the same values to the last bit.
__attribute__((target("avx2"))) void ValuesAvx2(const double* coefficients, std::size_t knots, double* values,
                                                std::size_t count) noexcept
{
    const __m256d scale = _mm256_set1_pd(static_cast<double>(knots));
    const __m256d half = _mm256_set1_pd(0.5);
    const __m128i last = _mm_set1_epi32(static_cast<int>(knots - 1));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d position = _mm256_mul_pd(_mm256_loadu_pd(values + i), scale);
        const __m128i whole = _mm256_cvttpd_epi32(_mm256_add_pd(position, half));  // below 2^20: fits
        const __m256d u = _mm256_sub_pd(position, _mm256_cvtepi32_pd(whole));
        alignas(16) std::int32_t knot[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(knot), _mm_and_si128(whole, last));
        // Each knot's eight coefficients are one cache line: two loads a
        // sample, then turned so that one vector holds coefficient k of all four.
        const double* c0 = coefficients + static_cast<std::size_t>(knot[0]) * 8;
        const double* c1 = coefficients + static_cast<std::size_t>(knot[1]) * 8;
        const double* c2 = coefficients + static_cast<std::size_t>(knot[2]) * 8;
        const double* c3 = coefficients + static_cast<std::size_t>(knot[3]) * 8;
        __m256d k[8];
        for (int h = 0; h < 2; ++h) {
            const __m256d r0 = _mm256_loadu_pd(c0 + 4 * h), r1 = _mm256_loadu_pd(c1 + 4 * h);
            const __m256d r2 = _mm256_loadu_pd(c2 + 4 * h), r3 = _mm256_loadu_pd(c3 + 4 * h);
            const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
            const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
            k[4 * h + 0] = _mm256_permute2f128_pd(t0, t2, 0x20);
            k[4 * h + 1] = _mm256_permute2f128_pd(t1, t3, 0x20);
            k[4 * h + 2] = _mm256_permute2f128_pd(t0, t2, 0x31);
            k[4 * h + 3] = _mm256_permute2f128_pd(t1, t3, 0x31);
        }
        __m256d value = k[7];
        for (int j = 6; j >= 0; --j) value = _mm256_add_pd(_mm256_mul_pd(value, u), k[j]);
        _mm256_storeu_pd(values + i, value);
    }
    for (; i < count; ++i) {
        const double position = values[i] * static_cast<double>(knots);
        const auto whole = static_cast<std::int64_t>(position + 0.5);
        const double u = position - static_cast<double>(whole);
        const double* c = coefficients + (static_cast<std::size_t>(whole) & (knots - 1)) * 8;
        double value = c[7];
        for (int k = 6; k >= 0; --k) value = value * u + c[k];
        values[i] = value;
    }
}

}  // namespace
#endif

void PeriodTable::Values(double* values, std::size_t count) const noexcept
{
#ifdef KALVO_X86_KERNELS
    static const bool avx2 = SineKernelSupported(SineKernel::Avx2);
    if (avx2) {
        ValuesAvx2(coefficients_.data(), knots_, values, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) values[i] = At(values[i]);
}
