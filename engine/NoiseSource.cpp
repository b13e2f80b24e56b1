#include "NoiseSource.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "CycleSine.h"
#include "SplitMix.h"

namespace {

using split_mix::kGoldenGamma;
using split_mix::Mix;

// Paul Kellet's "refined" pink filter: poles and weights as he gives them.
constexpr double kPoles[6] = {0.99886, 0.99332, 0.96900, 0.86650, 0.55000, -0.7616};
constexpr double kWeights[6] = {0.0555179, 0.0750759, 0.1538520, 0.3104856, 0.5329522, -0.0168980};
constexpr double kDirect = 0.5362;
constexpr double kDelayed = 0.115926;
constexpr std::size_t kSections = 7;  // six poles and the delayed term, per pass

// One pass through the filter; b holds its seven values.
double Kellet(double w, double* b)
{
    double sum = 0.0;
    for (int k = 0; k < 6; ++k) {
        b[k] = kPoles[k] * b[k] + w * kWeights[k];
        sum += b[k];
    }
    const double pink = sum + b[6] + w * kDirect;
    b[6] = w * kDelayed;
    return pink;
}

// The state: [0] 1 once it holds a segment, [1] the segment, [2] the next
// frame, then the filters' values (one pass, or two for brown noise).
constexpr std::size_t kValid = 0, kSegmentAt = 1, kNext = 2, kFilters = 3, kBand = kFilters + 2 * kSections;
static_assert(kBand + ButterworthBand::kStateValues <= NoiseSource::kStateValues);

std::uint64_t ColourWarmUp(NoiseColor color)
{
    return color == NoiseColor::White ? 0 : color == NoiseColor::Brown ? 32768 : 16384;
}

}  // namespace

NoiseSource::NoiseSource(NoiseColor color, std::uint64_t seed, std::uint64_t stream, const ButterworthBand& band)
    : color_(color),
      band_(band),
      warmUp_(ColourWarmUp(color) + band.WarmUp()),
      key_(Mix(Mix((seed + 1) * kGoldenGamma) + (stream + 1) * kGoldenGamma))
{
    if (color_ == NoiseColor::White && band_.PassesAll()) return;
    // The filters' gain for white noise of unit variance: the energy of their
    // impulse response, which has died down long before the end of this.
    double filters[kStateValues - kFilters] = {};
    double energy = 0.0;
    const std::uint64_t length = std::max<std::uint64_t>(std::uint64_t{1} << 20, 2 * warmUp_);
    for (std::uint64_t n = 0; n < length; ++n) {
        const double h = Filtered(n == 0 ? 1.0 : 0.0, filters);
        energy += h * h;
    }
    gain_ = 1.0 / std::sqrt(energy);
}

void NoiseSource::ClearState(double* state) noexcept { state[kValid] = 0.0; }

void NoiseSource::Pair(std::uint64_t pair, std::uint16_t channel, double& even, double& odd) const noexcept
{
    // A pair of frames shares one draw of Box and Muller's: a radius and an angle.
    const std::uint64_t z = Mix(Mix(key_ + pair * kGoldenGamma) + (std::uint64_t{channel} + 1) * kGoldenGamma);
    constexpr double kUnit = 1.0 / 4294967296.0;
    const double u1 = (static_cast<double>(z >> 32) + 1.0) * kUnit;  // (0, 1]: its logarithm is finite
    const double u2 = static_cast<double>(z & 0xFFFFFFFFu) * kUnit;
    double sine = 0.0, cosine = 0.0;
    cycle_sine::SinCos(u2, sine, cosine);
    const double radius = std::sqrt(-2.0 * std::log(u1));
    even = radius * cosine;
    odd = radius * sine;
}

double NoiseSource::White(std::uint64_t frame, std::uint16_t channel) const noexcept
{
    double even = 0.0, odd = 0.0;
    Pair(frame >> 1, channel, even, odd);
    return (frame & 1) != 0 ? odd : even;
}

void NoiseSource::WhiteRun(std::uint64_t first, std::size_t count, std::uint16_t channel, double* out) const noexcept
{
    std::size_t i = 0;
    if (count > 0 && (first & 1) != 0) out[i++] = White(first, channel);
    for (; i + 1 < count; i += 2) Pair((first + i) >> 1, channel, out[i], out[i + 1]);
    if (i < count) out[i] = White(first + i, channel);
}

double NoiseSource::Filtered(double white, double* filters) const noexcept
{
    double coloured = white;
    if (color_ != NoiseColor::White) coloured = Kellet(white, filters);
    if (color_ == NoiseColor::Brown) coloured = Kellet(coloured, filters + kSections);
    return band_.Filter(coloured, filters + (kBand - kFilters));
}

void NoiseSource::Fill(std::uint64_t first, std::size_t count, std::uint16_t channel, double* state,
                       double* out) const noexcept
{
    WhiteRun(first, count, channel, out);
    if (color_ == NoiseColor::White && band_.PassesAll()) return;
    double* filters = state + kFilters;
    const std::uint64_t segment = first / kSegment;
    const bool goesOn = state[kValid] == 1.0 && state[kSegmentAt] == static_cast<double>(segment) &&
                        state[kNext] == static_cast<double>(first);
    if (!goesOn) {
        // The segment from its start, the filters from rest kWarmUp frames
        // before it (frames before 0 are drawn as any others).
        std::fill(filters, state + kStateValues, 0.0);
        double white[256];
        for (std::uint64_t n = segment * kSegment - WarmUp(); n != first;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(std::size(white), first - n));
            WhiteRun(n, length, channel, white);
            for (std::size_t i = 0; i < length; ++i) Filtered(white[i], filters);
            n += length;
        }
        state[kValid] = 1.0;
        state[kSegmentAt] = static_cast<double>(segment);
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = gain_ * Filtered(out[i], filters);
    state[kNext] = static_cast<double>(first + count);
}
