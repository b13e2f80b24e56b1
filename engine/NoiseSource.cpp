#include "NoiseSource.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "SplitMix.h"
#include "ZigguratGaussian.h"

namespace {

using split_mix::kGoldenGamma;
using split_mix::Mix;
using ziggurat::Gaussian;

// Paul Kellet's "refined" pink filter: poles and weights as he gives them.
constexpr double kPoles[6] = {0.99886, 0.99332, 0.96900, 0.86650, 0.55000, -0.7616};
constexpr double kWeights[6] = {0.0555179, 0.0750759, 0.1538520, 0.3104856, 0.5329522, -0.0168980};
constexpr double kDirect = 0.5362;
constexpr double kDelayed = 0.115926;
constexpr std::size_t kSections = 7;  // six poles and the delayed term, per pass

// Kellet's filter over a run, in place; b holds its seven values, kept in
// variables of their own meanwhile (through the pointer every sample would
// store them all, as values might overlap them).
void KelletRun(double* values, std::size_t count, double* b, double gain)
{
    double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4], b5 = b[5], b6 = b[6];
    for (std::size_t i = 0; i < count; ++i) {
        const double w = values[i];
        b0 = kPoles[0] * b0 + w * kWeights[0];
        b1 = kPoles[1] * b1 + w * kWeights[1];
        b2 = kPoles[2] * b2 + w * kWeights[2];
        b3 = kPoles[3] * b3 + w * kWeights[3];
        b4 = kPoles[4] * b4 + w * kWeights[4];
        b5 = kPoles[5] * b5 + w * kWeights[5];
        values[i] = gain * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * kDirect);
        b6 = w * kDelayed;
    }
    const double kept[] = {b0, b1, b2, b3, b4, b5, b6};
    std::copy(std::begin(kept), std::end(kept), b);
}

// Brown noise: white noise through a symmetric 7-tap filter, then a leaky
// integrator. The integrator alone falls 6.02 dB an octave only well below
// half the rate (|1 / (1 - 1/z)| = 1 / (2 sin(w / 2)), 2.6 dB too high at
// 20 kHz of 48 kHz); the taps bring it to 1 / w, 2 sin(w / 2) / w fitted
// within 0.08 dB up to 46 % of the rate (by iterated weighted least
// squares). The integrator's leak puts its corner at 0.018 % of the rate
// (8.7 Hz at 48 kHz, Kellet's lowest pole: 0.13 dB low at 50 Hz) so that it
// forgets its start as soon as pink noise does.
constexpr double kBrownTaps[4] = {0.8743180577507006, 0.0739743552279807, -0.014908883131142987, 0.008319126232269285};
constexpr double kBrownLeak = 0.99886;
constexpr double kBrownLeakTwice = kBrownLeak * kBrownLeak;
// The last six inputs, the integrator at the last even frame, and the last
// frame's tapped input.
constexpr std::size_t kBrownValues = 8;

// The brown filter over a run of frames first … first + count - 1, in place.
// The integrator steps two frames at a time: an even frame's value is
// a² v(n - 2) + (a t(n - 1) + t(n)), an odd one's a v(n - 1) + t(n), so
// that the chain from sample to sample is one step in two, and a frame's
// value is the same wherever a run begins.
void BrownRun(double* values, std::size_t count, std::uint64_t first, double* b, double gain)
{
    double x1 = b[0], x2 = b[1], x3 = b[2], x4 = b[3], x5 = b[4], x6 = b[5], even = b[6], last = b[7];
    for (std::size_t i = 0; i < count; ++i) {
        const double w = values[i];
        const double tapped = kBrownTaps[0] * x3 + kBrownTaps[1] * (x2 + x4) + kBrownTaps[2] * (x1 + x5) +
                              kBrownTaps[3] * (w + x6);
        x6 = x5;
        x5 = x4;
        x4 = x3;
        x3 = x2;
        x2 = x1;
        x1 = w;
        if (((first + i) & 1) == 0) {
            even = kBrownLeakTwice * even + (kBrownLeak * last + tapped);
            values[i] = gain * even;
        } else {
            values[i] = gain * (kBrownLeak * even + tapped);
        }
        last = tapped;
    }
    const double kept[] = {x1, x2, x3, x4, x5, x6, even, last};
    std::copy(std::begin(kept), std::end(kept), b);
}

// The state: [0] 1 once it holds a segment, [1] the segment, [2] the next
// frame, then the filters' values (one pass, or two for brown noise).
constexpr std::size_t kValid = 0, kSegmentAt = 1, kNext = 2, kFilters = 3, kBand = kFilters + 2 * kSections;
static_assert(kBand + ButterworthBand::kStateValues <= NoiseSource::kStateValues && kBrownValues <= 2 * kSections);

// A bound on the frames a colour's filter takes to die down: its slowest
// pole, 0.99886^16384 = 8e-9.
std::uint64_t ColourWarmUp(NoiseColor color)
{
    return color == NoiseColor::White ? 0 : 16384;
}

}  // namespace

NoiseSource::NoiseSource(NoiseColor color, std::uint64_t seed, std::uint64_t stream, const ButterworthBand& band)
    : color_(color),
      band_(band),
      warmUp_(0),
      key_(Mix(Mix((seed + 1) * kGoldenGamma) + (stream + 1) * kGoldenGamma))
{
    if (color_ == NoiseColor::White && band_.PassesAll()) return;
    // The filters' impulse response, far past where their slowest poles have
    // died down (a bound from the poles alone), a run at a time: its energy
    // is the gain to unit RMS for white noise of unit variance, and where
    // the energy left after a run falls below 1e-16 of it is the warm-up.
    // Filtered from there on, a segment's start differs from an endless
    // filter's by less than 1e-8 of the noise's RMS.
    const std::uint64_t bound = ColourWarmUp(color) + band.WarmUp();
    constexpr std::size_t kRun = 256;
    const std::uint64_t runs = std::max<std::uint64_t>(std::uint64_t{1} << 20, 2 * bound) / kRun;
    std::vector<double> energies(static_cast<std::size_t>(runs));
    double filters[kStateValues - kFilters] = {};
    double response[kRun];
    double energy = 0.0;
    for (std::uint64_t r = 0; r < runs; ++r) {
        std::fill(std::begin(response), std::end(response), 0.0);
        if (r == 0) response[0] = 1.0;
        FilterRun(response, kRun, r * kRun, 1.0, filters);
        double run = 0.0;
        for (const double h : response) run += h * h;
        energies[static_cast<std::size_t>(r)] = run;
        energy += run;
    }
    gain_ = 1.0 / std::sqrt(energy);
    double tail = 0.0;
    for (std::uint64_t r = runs; r-- > 0;) {
        tail += energies[static_cast<std::size_t>(r)];
        if (tail >= 1e-16 * energy) {
            warmUp_ = (r + 1) * kRun;
            break;
        }
    }
}

void NoiseSource::ClearState(double* state) noexcept { state[kValid] = 0.0; }

std::uint64_t NoiseSource::ChannelKey(std::uint16_t channel) const noexcept
{
    return Mix(key_ + (std::uint64_t{channel} + 1) * kGoldenGamma);
}

void NoiseSource::WhiteRun(std::uint64_t first, std::size_t count, std::uint16_t channel, double* out) const noexcept
{
    const std::uint64_t key = ChannelKey(channel) + first * ziggurat::kStep;
    const ziggurat::Tables& tables = ziggurat::TheTables();
    for (std::size_t i = 0; i < count; ++i) out[i] = Gaussian(key + i * ziggurat::kStep, tables);
}

void NoiseSource::FilterRun(double* values, std::size_t count, std::uint64_t first, double gain,
                            double* filters) const noexcept
{
    // The gain goes with the last filter's output.
    const bool banded = !band_.PassesAll();
    const double colourGain = banded ? 1.0 : gain;
    if (color_ == NoiseColor::Pink) KelletRun(values, count, filters, colourGain);
    if (color_ == NoiseColor::Brown) BrownRun(values, count, first, filters, colourGain);
    if (banded) band_.FilterRun(values, count, filters + (kBand - kFilters));
    if (banded && gain != 1.0) {
        for (std::size_t i = 0; i < count; ++i) values[i] *= gain;
    }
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
        // The segment from its start, the filters from rest WarmUp() frames
        // before it (frames before 0 are drawn as any others).
        std::fill(filters, state + kStateValues, 0.0);
        double white[256];
        for (std::uint64_t n = segment * kSegment - WarmUp(); n != first;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(std::size(white), first - n));
            WhiteRun(n, length, channel, white);
            FilterRun(white, length, n, 1.0, filters);
            n += length;
        }
        state[kValid] = 1.0;
        state[kSegmentAt] = static_cast<double>(segment);
    }
    FilterRun(out, count, first, gain_, filters);
    state[kNext] = static_cast<double>(first + count);
}
