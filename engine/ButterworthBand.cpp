#include "ButterworthBand.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "CycleSine.h"

namespace {

// The Q of each pole pair of an analog Butterworth filter of even order N:
// the poles lie on the unit circle at pi (2k + 1) / 2N from the imaginary
// axis, and a pair at angle theta from it has Q = 1 / (2 sin theta).
double PairQ(int k)
{
    double sine = 0.0, cosine = 0.0;
    cycle_sine::SinCos((2.0 * k + 1.0) / (4.0 * ButterworthBand::kOrder), sine, cosine);
    return 1.0 / (2.0 * sine);
}

// tan(pi f / rate): the bilinear transform's prewarped edge.
double Prewarped(double frequency, std::uint32_t rate)
{
    double sine = 0.0, cosine = 0.0;
    cycle_sine::SinCos(frequency / (2.0 * rate), sine, cosine);
    return sine / cosine;
}

// Frames for a pole of radius r to fall to 1e-12.
double DecayFrames(double radius) { return std::log(1e-12) / std::log(radius); }

// The slowest pole of the high-pass edge at low: the pair of highest Q, whose
// radius is the root of its a2.
double HighPassRadius(double low, std::uint32_t rate)
{
    const double K = Prewarped(low, rate), Q = PairQ(0);
    return std::sqrt((1.0 - K / Q + K * K) / (1.0 + K / Q + K * K));
}

}  // namespace

ButterworthBand::ButterworthBand(double low, double high, std::uint32_t rate)
{
    const double nyquist = rate / 2.0;
    if (!(low >= 0.0) || !(high >= 0.0) || !(low < nyquist) || !(high < nyquist) || (high > 0.0 && !(low < high))) {
        throw std::invalid_argument("a band's edges must lie between 0 and half the rate, the low below the high");
    }
    double slowest = 0.0;
    // Each analog section 1 / (s^2 + s / Q + 1), s in units of the edge,
    // through s = (1 / K) (1 - 1/z) / (1 + 1/z); the high-pass takes s -> 1 / s.
    auto add = [&](double K, bool highPass) {
        for (int k = 0; k < kOrder / 2; ++k) {
            const double Q = PairQ(k);
            const double norm = 1.0 / (1.0 + K / Q + K * K);
            Biquad q{};
            q.b0 = highPass ? norm : K * K * norm;
            q.b1 = highPass ? -2.0 * q.b0 : 2.0 * q.b0;
            q.b2 = q.b0;
            q.a1 = 2.0 * (K * K - 1.0) * norm;
            q.a2 = (1.0 - K / Q + K * K) * norm;
            sections_[count_++] = q;
            slowest = std::max(slowest, std::sqrt(std::fabs(q.a2)));
        }
    };
    if (low > 0.0) add(Prewarped(low, rate), true);
    if (high > 0.0) add(Prewarped(high, rate), false);
    if (count_ == 0) return;
    const double frames = DecayFrames(slowest);
    if (!(frames <= static_cast<double>(kMostWarmUp))) {
        throw std::length_error("a band's low edge is too low for the rate");
    }
    warmUp_ = static_cast<std::uint64_t>(std::ceil(frames));
}

namespace {

// A cascade of N biquads over a run (transposed direct form II), the state
// in an array of fixed size that the compiler keeps in registers where it
// can: through the pointer every sample would store it all, as values
// might overlap it.
template <std::size_t N, typename Biquad>
void Cascade(const Biquad* sections, double* values, std::size_t count, double* state) noexcept
{
    double s[2 * N];
    std::copy(state, state + 2 * N, s);
    for (std::size_t i = 0; i < count; ++i) {
        double x = values[i];
        for (std::size_t k = 0; k < N; ++k) {
            const Biquad& q = sections[k];
            const double y = q.b0 * x + s[2 * k];
            s[2 * k] = q.b1 * x - q.a1 * y + s[2 * k + 1];
            s[2 * k + 1] = q.b2 * x - q.a2 * y;
            x = y;
        }
        values[i] = x;
    }
    std::copy(s, s + 2 * N, state);
}

}  // namespace

void ButterworthBand::FilterRun(double* values, std::size_t count, double* state) const noexcept
{
    // Each edge's filter over the whole run, then the next's: each biquad
    // sees the same inputs in the same order as sample by sample.
    constexpr std::size_t kEdge = kOrder / 2;
    for (std::size_t k = 0; k < count_; k += kEdge) Cascade<kEdge>(sections_.data() + k, values, count, state + 2 * k);
}

double ButterworthBand::LowestEdge(std::uint32_t rate)
{
    // The warm-up falls as the edge rises: the lowest edge within the limit, by halving.
    double below = 0.0, within = rate / 4.0;
    for (int step = 0; step < 60; ++step) {
        const double middle = (below + within) / 2.0;
        (DecayFrames(HighPassRadius(middle, rate)) <= static_cast<double>(kMostWarmUp) ? within : below) = middle;
    }
    return within;
}
