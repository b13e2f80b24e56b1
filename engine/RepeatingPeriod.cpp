#include "RepeatingPeriod.h"

#include <cmath>
#include <complex>
#include <numeric>

#include "CycleSine.h"

namespace {

using Complex = std::complex<double>;
constexpr std::size_t kLargestRadix = 7;

// The radices of n, fours first; empty when n has a prime factor above 7.
std::vector<std::size_t> RadicesOf(std::uint64_t n)
{
    std::vector<std::size_t> radices;
    for (std::size_t r : {4, 2, 3, 5, 7}) {
        while (n % r == 0) {
            radices.push_back(r);
            n /= r;
        }
    }
    if (n != 1) radices.clear();
    return radices;
}

// a b, written out: std::complex's product checks its result for NaN,
// which no finite spectrum needs.
inline Complex Times(Complex a, Complex b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// out[k] = sum over j < n of in[j stride] w^(j k q / n), w = e^(2 pi i / q)
// (twiddles[j] = w^j), for a length n dividing q: decimation in time by the
// first radix r, the r transforms of length n / r into out, then combined
// in place, each group of r values read before any of them is written.
void InverseDft(const Complex* in, std::size_t stride, Complex* out, std::size_t n, const std::size_t* radices,
                const std::vector<Complex>& twiddles)
{
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    const std::size_t q = twiddles.size(), r = radices[0], m = n / r;
    if (m == 1) {
        for (std::size_t s = 0; s < r; ++s) out[s] = in[s * stride];  // r transforms of length 1
    } else {
        for (std::size_t s = 0; s < r; ++s) InverseDft(in + s * stride, stride * r, out + s * m, m, radices + 1, twiddles);
    }
    const std::size_t step = q / n;
    Complex roots[kLargestRadix];  // the r-th roots of unity
    for (std::size_t j = 0; j < r; ++j) roots[j] = twiddles[j * (q / r)];
    Complex y[kLargestRadix];
    for (std::size_t k = 0; k < m; ++k) {
        y[0] = out[k];
        for (std::size_t s = 1; s < r; ++s) y[s] = Times(out[s * m + k], twiddles[s * k * step]);  // s k < n
        if (r == 4) {
            // The roots are 1, i, -1, -i: sums and differences alone.
            const Complex a = y[0] + y[2], b = y[0] - y[2], c = y[1] + y[3];
            const Complex d = y[1] - y[3], id(-d.imag(), d.real());
            out[k] = a + c;
            out[k + m] = b + id;
            out[k + 2 * m] = a - c;
            out[k + 3 * m] = b - id;
            continue;
        }
        if (r == 2) {
            out[k] = y[0] + y[1];
            out[k + m] = y[0] - y[1];
            continue;
        }
        // Three and five pair each root with its conjugate: w^s y_s + w^-s y_-s
        // is cos (y_s + y_-s) + i sin (y_s - y_-s).
        auto i = [](Complex z) { return Complex(-z.imag(), z.real()); };
        if (r == 3) {
            const Complex t1 = y[1] + y[2], t2 = y[1] - y[2];
            const Complex a = y[0] + roots[1].real() * t1, b = i(roots[1].imag() * t2);
            out[k] = y[0] + t1;
            out[k + m] = a + b;
            out[k + 2 * m] = a - b;
            continue;
        }
        if (r == 5) {
            const double c1 = roots[1].real(), s1 = roots[1].imag(), c2 = roots[2].real(), s2 = roots[2].imag();
            const Complex t1 = y[1] + y[4], t2 = y[2] + y[3], t3 = y[1] - y[4], t4 = y[2] - y[3];
            const Complex a1 = y[0] + c1 * t1 + c2 * t2, a2 = y[0] + c2 * t1 + c1 * t2;
            const Complex b1 = i(s1 * t3 + s2 * t4), b2 = i(s2 * t3 - s1 * t4);
            out[k] = y[0] + t1 + t2;
            out[k + m] = a1 + b1;
            out[k + 4 * m] = a1 - b1;
            out[k + 2 * m] = a2 + b2;
            out[k + 3 * m] = a2 - b2;
            continue;
        }
        for (std::size_t t = 0; t < r; ++t) {
            Complex sum = y[0];
            for (std::size_t s = 1, turn = t; s < r; ++s, turn = turn + t >= r ? turn + t - r : turn + t) {
                sum += Times(y[s], roots[turn]);
            }
            out[k + m * t] = sum;
        }
    }
}

}  // namespace

std::uint64_t RepeatingPeriod::PeriodOf(double frequency, std::uint32_t rate)
{
    if (!(frequency > 0.0) || !(frequency < rate / 2.0) || rate == 0) return 0;
    for (std::uint64_t d = 1; d <= 1000; ++d) {
        const double whole = std::round(frequency * static_cast<double>(d));
        // frequency x d is whole exactly, not merely after rounding.
        if (std::fma(frequency, static_cast<double>(d), -whole) != 0.0) continue;
        const auto F = static_cast<std::uint64_t>(whole);
        const std::uint64_t denominator = d * rate;
        const std::uint64_t q = denominator / std::gcd(F, denominator);
        return q <= kMostSamples && !RadicesOf(q).empty() ? q : 0;
    }
    return 0;
}

RepeatingPeriod::RepeatingPeriod(const std::vector<Partial>& harmonics, double frequency, std::uint32_t rate,
                                 std::uint64_t period, double phase)
{
    // An odd period taken twice: the transform below halves an even one.
    const auto q = static_cast<std::size_t>(period % 2 == 0 ? period : 2 * period);
    const std::size_t N = q / 2;
    // p, the cycles in a period: q f / rate, whole.
    const auto p = static_cast<std::uint64_t>(std::llround(static_cast<double>(q) * frequency / rate));
    // w^j, w = e^(2 pi i / q), as w^(j - j mod B) w^(j mod B) from two short
    // tables of exact sines (cycle_sine): one rounding of a product, where a
    // sine for each would cost a thousand times as much.
    auto root = [q](std::size_t j) {
        double sine = 0.0, cosine = 0.0;
        cycle_sine::SinCos(static_cast<double>(j) / static_cast<double>(q), sine, cosine);
        return Complex(cosine, sine);
    };
    const std::size_t B = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(q))));
    std::vector<Complex> fine(B), coarse((q + B - 1) / B);
    for (std::size_t j = 0; j < fine.size(); ++j) fine[j] = root(j);
    for (std::size_t j = 0; j < coarse.size(); ++j) coarse[j] = root(j * B);
    auto w = [&](std::size_t j) { return Times(coarse[j / B], fine[j % B]); };

    // Harmonic k, a sin(2 pi (k p m / q + k phase)), is the imaginary part of
    // Z[k p] w^(k p m), Z[k p] = a e^(2 pi i k phase); bins 1 … N - 1.
    std::vector<Complex> Z(N + 1);
    for (const Partial& h : harmonics) {
        Complex turn(1.0, 0.0);
        if (phase != 0.0) {
            const double shift = static_cast<double>(h.order) * phase;
            double sine = 0.0, cosine = 0.0;
            cycle_sine::SinCos(shift - std::floor(shift), sine, cosine);
            turn = {cosine, sine};
        }
        // k p / q = k f / rate stays below 1/2: the bin needs no wrapping.
        const std::uint64_t bin = h.order * p;
        if (bin < N) Z[static_cast<std::size_t>(bin)] += h.amplitude * turn;
    }
    // The samples are real: x[m] = sum over b of H[b] w^(b m), H[b] = Z[b] / 2i
    // and H[q - b] its conjugate. Their even and odd samples are the real and
    // imaginary parts of one transform of half the length,
    //   z[n] = x[2n] + i x[2n + 1] = sum over k < N of (E[k] + i O[k]) w^(2 n k),
    //   E[k] = H[k] + H[k + N], O[k] = w^k (H[k] - H[k + N]),
    // H[k + N] = conj(H[N - k]). Each pair k, N - k is turned in place.
    auto H = [](Complex z) { return Complex(z.imag() / 2.0, -z.real() / 2.0); };  // z / 2i
    auto timesI = [](Complex z) { return Complex(-z.imag(), z.real()); };
    for (std::size_t k = 0; k <= N / 2; ++k) {
        const std::size_t l = N - k;  // k's partner (itself at N / 2, and 0's is N, which is empty)
        const Complex hk = H(Z[k]), hl = H(Z[l]);
        const Complex highK = std::conj(hl), highL = std::conj(hk);  // H[k + N], H[l + N]
        const Complex atK = (hk + highK) + timesI(Times(w(k), hk - highK));
        const Complex atL = (hl + highL) + timesI(Times(w(l), hl - highL));
        Z[k] = atK;
        if (l < N) Z[l] = atL;
    }
    std::vector<Complex> twiddles(N);  // w^(2j): the roots of the half-length transform
    for (std::size_t j = 0; j < N; ++j) twiddles[j] = w(2 * j);
    // The transform's output, N complex values, is the q samples in order.
    samples_.resize(q);
    const std::vector<std::size_t> radices = RadicesOf(N);
    InverseDft(Z.data(), 1, reinterpret_cast<Complex*>(samples_.data()), N, radices.data(), twiddles);
}

void RepeatingPeriod::Fill(std::uint64_t first, std::size_t count, double* out) const noexcept
{
    const std::size_t q = samples_.size();
    std::size_t at = static_cast<std::size_t>(first % q);
    for (std::size_t i = 0; i < count;) {
        const std::size_t run = std::min(count - i, q - at);
        std::copy(samples_.begin() + static_cast<std::ptrdiff_t>(at), samples_.begin() + static_cast<std::ptrdiff_t>(at + run),
                  out + i);
        i += run;
        at = 0;
    }
}
