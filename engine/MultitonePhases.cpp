#include "MultitonePhases.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

#include "CycleSine.h"
#include "SinePhase.h"

namespace {

// A fraction of a cycle in [0, 1).
double Wrapped(double cycles) { return cycles - std::floor(cycles); }

// The tones' indices in order of frequency (ties in their given order).
std::vector<std::size_t> ByFrequency(const std::vector<PhasedTone>& tones)
{
    std::vector<std::size_t> order(tones.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return tones[a].frequency < tones[b].frequency; });
    return order;
}

// The formulas give the phases of cosines, cos(2 pi f t + phi); a sine a
// quarter cycle on is the same wave.
constexpr double kCosineAsSine = 0.25;

// Schroeder (1970): phi_k = -2 pi sum over l < k of (k - l) p_l, p_l each
// tone's share of the power; for equal levels -pi k (k - 1) / N.
std::vector<double> Schroeder(const std::vector<PhasedTone>& tones)
{
    const std::vector<std::size_t> order = ByFrequency(tones);
    double power = 0.0;
    for (const PhasedTone& tone : tones) power += tone.level * tone.level;
    std::vector<double> phases(tones.size(), 0.0);
    if (power == 0.0) return phases;
    // In cycles: -sum (k - l) p_l, kept as a running sum of shares and of their weights.
    double shares = 0.0, cycles = 0.0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        cycles -= shares;  // each step adds every earlier share once more
        phases[order[k]] = Wrapped(cycles + kCosineAsSine);
        const PhasedTone& tone = tones[order[k]];
        shares += tone.level * tone.level / power;
    }
    return phases;
}

// Newman (1965): phi_k = pi (k - 1)^2 / N.
std::vector<double> Newman(const std::vector<PhasedTone>& tones)
{
    const std::vector<std::size_t> order = ByFrequency(tones);
    const double N = static_cast<double>(tones.size());
    std::vector<double> phases(tones.size(), 0.0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const double j = static_cast<double>(k);
        phases[order[k]] = Wrapped(j * j / (2.0 * N) + kCosineAsSine);
    }
    return phases;
}

struct PeakAndRms {
    double peak = 0.0, rms = 0.0;
};

PeakAndRms Measured(const std::vector<double>& x)
{
    double peak = 0.0, squares = 0.0;
    for (double v : x) {
        peak = std::max(peak, std::fabs(v));
        squares += v * v;
    }
    return {peak, std::sqrt(squares / static_cast<double>(x.size()))};
}

double Crest(const std::vector<double>& x)
{
    const PeakAndRms m = Measured(x);
    return m.rms > 0.0 ? m.peak / m.rms : 0.0;
}

// Clipping search: clip the sum a little below its peak, and give each tone
// the phase of the clipped sum at its frequency (the tone's projection on it).
std::vector<double> LowCrest(const std::vector<PhasedTone>& tones, std::uint32_t rate, std::uint64_t samples)
{
    std::vector<double> phases = Schroeder(tones);
    const auto count = static_cast<std::size_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(samples, static_cast<std::uint64_t>(kLowCrestSeconds * rate))));
    std::vector<double> x(count);
    // Each tone's sine and cosine at every sample, once: the projections reuse them.
    std::vector<std::vector<double>> sines(tones.size(), std::vector<double>(count));
    std::vector<std::vector<double>> cosines(tones.size(), std::vector<double>(count));
    for (std::size_t k = 0; k < tones.size(); ++k) {
        for (std::size_t n = 0; n < count; ++n) {
            cycle_sine::SinCos(CyclesAt(tones[k].frequency, n, rate), sines[k][n], cosines[k][n]);
        }
    }
    auto sum = [&](const std::vector<double>& at) {
        std::fill(x.begin(), x.end(), 0.0);
        for (std::size_t k = 0; k < tones.size(); ++k) {
            double s = 0.0, c = 0.0;
            cycle_sine::SinCos(at[k], s, c);
            // sin(a + p) = sin a cos p + cos a sin p
            const double a = tones[k].level * c, b = tones[k].level * s;
            for (std::size_t n = 0; n < count; ++n) x[n] += a * sines[k][n] + b * cosines[k][n];
        }
    };
    sum(phases);
    std::vector<double> best = phases;
    double bestCrest = Crest(x);
    for (int round = 0; round < kLowCrestRounds; ++round) {
        const PeakAndRms m = Measured(x);
        // Clip between the RMS and the peak: hard at first, then nearer the peak.
        const double limit = m.rms + (m.peak - m.rms) * (0.5 + 0.4 * round / kLowCrestRounds);
        for (double& v : x) v = std::clamp(v, -limit, limit);
        for (std::size_t k = 0; k < tones.size(); ++k) {
            // x projected on sin(a + p): sum x sin a and sum x cos a give cos p and sin p.
            double alongSine = 0.0, alongCosine = 0.0;
            for (std::size_t n = 0; n < count; ++n) {
                alongSine += x[n] * sines[k][n];
                alongCosine += x[n] * cosines[k][n];
            }
            if (tones[k].level < 0.0) alongSine = -alongSine, alongCosine = -alongCosine;
            if (alongSine != 0.0 || alongCosine != 0.0) {
                phases[k] = Wrapped(std::atan2(alongCosine, alongSine) / (2.0 * cycle_sine::kPi));
            }
        }
        sum(phases);
        const double crest = Crest(x);
        if (crest < bestCrest) {
            bestCrest = crest;
            best = phases;
        }
    }
    return best;
}

}  // namespace

std::vector<double> MultitonePhases(PhaseRule rule, const std::vector<PhasedTone>& tones, std::uint32_t rate,
                                    std::uint64_t samples)
{
    switch (rule) {
    case PhaseRule::Zero:
        return std::vector<double>(tones.size(), 0.0);
    case PhaseRule::Schroeder:
        return Schroeder(tones);
    case PhaseRule::Newman:
        return Newman(tones);
    case PhaseRule::LowCrest:
        return tones.size() < 2 ? std::vector<double>(tones.size(), 0.0) : LowCrest(tones, rate, samples);
    }
    return std::vector<double>(tones.size(), 0.0);
}
