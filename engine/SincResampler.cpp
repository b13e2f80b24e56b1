#include "SincResampler.h"

#include <algorithm>
#include <cmath>

namespace {

// Kaiser's window with beta 9: side lobes about 90 dB down, below the
// floor of 16-bit samples.
constexpr double kKaiserBeta = 9.0;
constexpr double kPi = 3.141592653589793;

double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > 1e-17 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

}  // namespace

SincResampler::SincResampler() : table_(kZeroCrossings * kStepsPerCrossing + 2, 0.0)
{
    const double norm = BesselI0(kKaiserBeta);
    for (int k = 0; k <= kZeroCrossings * kStepsPerCrossing; ++k) {
        const double u = static_cast<double>(k) / kStepsPerCrossing;
        const double sinc = k == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
        const double edge = u / kZeroCrossings;
        table_[k] = sinc * BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - edge * edge))) / norm;
    }
    // The last entry stays 0: the kernel ends at its last zero crossing.
}

void SincResampler::SetRates(std::uint32_t inRate, std::uint32_t outRate) noexcept
{
    cutoff_ = std::min(1.0, static_cast<double>(outRate) / inRate);
    halfWidth_ = static_cast<int>(std::ceil(kZeroCrossings / cutoff_));
}

double SincResampler::Kernel(double u) const noexcept
{
    u = std::fabs(u) * kStepsPerCrossing;
    if (u >= kZeroCrossings * kStepsPerCrossing) return 0.0;
    const auto k = static_cast<std::size_t>(u);
    const double between = u - static_cast<double>(k);
    return table_[k] + (table_[k + 1] - table_[k]) * between;
}

double SincResampler::At(const double* ring, std::size_t mask, std::uint64_t whole, double fraction) const noexcept
{
    double sum = 0.0;
    for (int d = -halfWidth_ + 1; d <= halfWidth_; ++d) {
        // The sample d after whole stands d - fraction input samples from the output's time.
        const double x = ring[static_cast<std::size_t>(whole + static_cast<std::uint64_t>(static_cast<std::int64_t>(d))) & mask];
        sum += x * Kernel(cutoff_ * (static_cast<double>(d) - fraction));
    }
    return cutoff_ * sum;
}
