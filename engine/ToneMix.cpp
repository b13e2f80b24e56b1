#include "ToneMix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "CycleSine.h"
#include "NoiseSource.h"
#include "RepeatingPeriod.h"
#include "SineKernels.h"
#include "SinePhase.h"

namespace {

// The gains of a tone on every channel, checked against the mix's channels.
std::vector<double> ChannelGains(const std::vector<double>& gains, std::uint16_t channels)
{
    if (gains.empty()) return std::vector<double>(channels, 1.0);
    if (gains.size() != channels) throw std::invalid_argument("a tone's gains must number the mix's channels");
    return gains;
}

// A sweep with its phase's constants worked out once. Its phase in cycles at
// sample n, c(n), is the integral of f from 0 to t = n / rate:
//   linear:      c = x (a + b x), a = f1 / rate, b = (f2 - f1) / (2 N rate), x = n;
//   logarithmic: c = A expm1(g x), g = ln(f2 / f1) / N, A = f1 N / (rate ln(f2 / f1)).
// For the linear law a + b x stays above a / 2 (f at t is at least half of
// f1 + f2 on average), so nothing cancels; expm1 keeps the logarithmic phase
// exact near its start. Only the fraction of a cycle goes on to the sine.
struct SweepPhase {
    bool logarithmic = false;
    long double a = 0.0L, b = 0.0L;  // linear
    long double A = 0.0L, g = 0.0L;  // logarithmic
    double level = 1.0;
    double offset = 0.0;  // cycles from the start
    std::vector<double> gains;

    SweepPhase(const MixSweep& sweep, std::uint32_t rate, std::uint64_t samples, std::uint16_t channels)
        : level(sweep.level), offset(sweep.phase), gains(ChannelGains(sweep.gains, channels))
    {
        const long double f1 = sweep.from, f2 = sweep.to, fs = rate;
        const long double N = static_cast<long double>(std::max<std::uint64_t>(samples, 1));
        // log1p of the relative step: exact for nearly equal ends, where ln(f2 / f1) would lose its digits.
        const long double span =
            sweep.law == MixSweep::Law::Logarithmic ? std::log1p((f2 - f1) / f1) : 0.0L;
        if (span != 0.0L) {
            logarithmic = true;
            g = span / N;
            A = f1 * N / (fs * span);
        } else {  // equal ends: both laws hold the frequency, and the linear phase says so exactly
            a = f1 / fs;
            b = (f2 - f1) / (2.0L * N * fs);
        }
        if (logarithmic) {
            const long double most = kSmallExponent / std::fabs(g);
            stretch = static_cast<std::size_t>(std::clamp(most, 1.0L, 256.0L));
        }
    }

    /// frac(c(n)) in [0, 1).
    double Cycles(std::uint64_t n) const noexcept
    {
        const long double x = static_cast<long double>(n);  // exact, and so is x², below 2^64
        const long double cycles = (logarithmic ? A * std::expm1(g * x) : x * (a + b * x)) + offset;
        return static_cast<double>(cycles - std::floor(cycles));
    }

    /// frac(c(first + i)) for i below count into out. The phase is worked out
    /// exactly (Cycles) at the start of every stretch of Stretch() samples;
    /// within one, what it gains is at most a few hundred cycles, which
    /// double precision gives within 1e-13 of a cycle: linearly
    /// i (a + 2 b n0) + b i², logarithmically K expm1(g i) with K = A e^(g n0)
    /// and expm1 by its Taylor series, g i staying below kSmallExponent.
    void Fill(std::uint64_t first, std::size_t count, double* out) const noexcept
    {
        for (std::size_t start = 0; start < count; start += stretch) {
            const std::size_t length = std::min(stretch, count - start);
            const std::uint64_t n0 = first + start;
            const double base = Cycles(n0);
            out[start] = base;
            const long double x0 = static_cast<long double>(n0);
            if (logarithmic) {
                const auto K = static_cast<double>(A + A * std::expm1(g * x0));
                const auto gd = static_cast<double>(g);
                for (std::size_t i = 1; i < length; ++i) {
                    const double x = gd * static_cast<double>(i);
                    // expm1(x) = x (1 + x/2 (1 + x/3 (1 + ... (1 + x/7)))): the next term is below 1e-19 of it.
                    double series = 1.0 + x / 7.0;
                    for (int k = 6; k >= 2; --k) series = 1.0 + x / k * series;
                    const double cycles = base + K * (x * series);
                    out[start + i] = cycles - std::floor(cycles);
                }
            } else {
                const auto slope = static_cast<double>(a + 2.0L * b * x0);
                const auto curve = static_cast<double>(b);
                for (std::size_t i = 1; i < length; ++i) {
                    const double d = static_cast<double>(i);
                    const double cycles = base + (d * slope + curve * d * d);
                    out[start + i] = cycles - std::floor(cycles);
                }
            }
        }
    }

    /// Where g i stays small enough for seven terms of expm1's series.
    static constexpr double kSmallExponent = 1e-2;
    std::size_t stretch = 256;
};

bool WithinHalfTheRate(double frequency, std::uint32_t rate) { return frequency >= 0.0 && frequency <= rate / 2.0; }

}  // namespace

// A waveform's repeating samples, and where they sound.
struct ToneMix::RepeatingWaveform {
    RepeatingPeriod period;
    std::vector<double> gains;
};

// A waveform's period, and where it sounds.
struct ToneMix::TabulatedWaveform {
    double frequency;
    double phase;
    PeriodTable table;
    std::vector<double> gains;
};

namespace {

// What the recurrence's plan keeps per sine (SinePlanTables): frequency,
// ratio, coefficient, offset and 2 x 16 lane values.
constexpr std::size_t kPlanBytesPerSine = 36 * sizeof(double);

}  // namespace

struct ToneMix::Noise {
    NoiseSource source;
    double level;
    std::vector<double> gains;
};

struct ToneMix::Plans {
    std::once_flag once;
    bool made = false;
    KernelFunctions kernel;
    std::vector<SinePlanTables> tables;  // per channel
    std::vector<SinePlan> plans;         // pointing into tables
    std::vector<SweepPhase> sweeps;
};

namespace {

// The highest harmonic n with n x frequency below half the rate (as
// BandLimitedOrders tests it), for a frequency above 0.
std::uint64_t HighestOrder(double frequency, std::uint32_t rate)
{
    const double nyquist = rate / 2.0;
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    const double estimate = std::floor(nyquist / frequency);
    if (estimate > 1e18) return std::numeric_limits<std::uint64_t>::max();
    auto n = static_cast<std::uint64_t>(estimate);
    while (n > 0 && static_cast<double>(n) * frequency >= nyquist) --n;
    while (static_cast<double>(n + 1) * frequency < nyquist) ++n;
    return n;
}

}  // namespace

std::vector<Partial> BandLimitedOrders(Waveform waveform, double frequency, double level, std::uint32_t rate)
{
    if (!(frequency > 0.0) || !std::isfinite(frequency)) {
        throw std::invalid_argument("a waveform's frequency must be above 0");
    }
    const double nyquist = rate / 2.0;
    const WaveformSeries series = SeriesOf(waveform);
    std::vector<Partial> harmonics;
    // Room for all of them at once (a low pitch has tens of thousands).
    if (const std::uint64_t highest = HighestOrder(frequency, rate); highest > 0 && highest < (std::uint64_t{1} << 26)) {
        harmonics.reserve(static_cast<std::size_t>((highest - 1) / series.step + 1));
    }
    // n x frequency is rounded once, well within a partial's spacing: the test
    // against half the rate is the one a reader makes.
    for (std::uint64_t n = 1; static_cast<double>(n) * frequency < nyquist; n += series.step) {
        const double order = static_cast<double>(n);
        double amplitude = level;
        for (int p = 0; p < series.power; ++p) amplitude /= order;
        if (series.alternates && n % 4 == 3) amplitude = -amplitude;  // n = 3, 7, 11, ...
        harmonics.push_back(Partial{n, amplitude});
    }
    return harmonics;
}

std::vector<MixSine> BandLimitedPartials(Waveform waveform, double frequency, double level, std::uint32_t rate,
                                         const std::vector<double>& gains)
{
    std::vector<MixSine> partials;
    for (const Partial& h : BandLimitedOrders(waveform, frequency, level, rate)) {
        partials.push_back(MixSine{static_cast<double>(h.order) * frequency, h.amplitude, gains});
    }
    return partials;
}

std::vector<double> PanGains(double pan)
{
    // (pan + 1) pi / 4 is (pan + 1) / 8 of a cycle; the engine's sine of a
    // fraction of a cycle is exact at the quarter, so the far channel of a
    // tone at either end is 0, not cos(pi / 2) rounded.
    double sine = 0.0, cosine = 0.0;
    cycle_sine::SinCos((pan + 1.0) / 8.0, sine, cosine);
    return {cosine + 0.0, sine + 0.0};  // + 0.0 turns -0 into 0
}

ToneMix::ToneMix(std::uint32_t rate, std::uint16_t channels, std::uint64_t samples)
    : rate_(rate), channels_(channels), samples_(samples), plans_(std::make_unique<Plans>())
{
    if (channels == 0) throw std::invalid_argument("a mix needs at least one channel");
    if (rate == 0) throw std::invalid_argument("a mix needs a sampling rate");
    if (samples > kMaxSamples) throw std::invalid_argument("a mix holds at most 2^32 samples");
}

ToneMix::~ToneMix() = default;
ToneMix::ToneMix(ToneMix&&) noexcept = default;
ToneMix& ToneMix::operator=(ToneMix&&) noexcept = default;

void ToneMix::Add(const MixSine& sine)
{
    if (!(sine.frequency > 0.0 && sine.frequency < rate_ / 2.0)) {
        throw std::invalid_argument("a sine's frequency must lie between 0 and half the rate");
    }
    MixSine added = sine;
    added.gains = ChannelGains(sine.gains, channels_);
    sines_.push_back(std::move(added));
    if (!plans_ || plans_->made) plans_ = std::make_unique<Plans>();
}

void ToneMix::Add(const MixSweep& sweep)
{
    if (!WithinHalfTheRate(sweep.from, rate_) || !WithinHalfTheRate(sweep.to, rate_)) {
        throw std::invalid_argument("a sweep's frequencies must lie within 0 and half the rate");
    }
    if (sweep.law == MixSweep::Law::Logarithmic && !(sweep.from > 0.0 && sweep.to > 0.0)) {
        throw std::invalid_argument("a logarithmic sweep's frequencies must be above 0");
    }
    MixSweep added = sweep;
    added.gains = ChannelGains(sweep.gains, channels_);
    sweeps_.push_back(std::move(added));
    if (!plans_ || plans_->made) plans_ = std::make_unique<Plans>();
}

void ToneMix::Add(const MixWaveform& waveform)
{
    const std::vector<double> gains = ChannelGains(waveform.gains, channels_);
    // Bounded before anything is made: a pitch far below what the rate
    // carries would have hundreds of millions of partials.
    const std::uint64_t highest = HighestOrder(waveform.frequency, rate_);
    const std::uint64_t count = highest == 0 ? 0 : (highest - 1) / SeriesOf(waveform.waveform).step + 1;
    if (highest >= PeriodTable::kMostKnots / 2 && count > PeriodTable::kMaxBytes / kPlanBytesPerSine) {
        throw std::length_error("a waveform's partials would pass their memory limit");
    }
    std::vector<Partial> harmonics = BandLimitedOrders(waveform.waveform, waveform.frequency, waveform.level, rate_);
    // Samples that repeat are one period worked out exactly, which costs less
    // than a table of the same partials; a single partial stays its sine.
    if (const std::uint64_t period = RepeatingPeriod::PeriodOf(waveform.frequency, rate_);
        period != 0 && harmonics.size() > 1) {
        repeating_.push_back(std::make_shared<const RepeatingWaveform>(RepeatingWaveform{
            RepeatingPeriod(harmonics, waveform.frequency, rate_, period, waveform.phase), gains}));
        return;
    }
    const bool tabulates = harmonics.size() > kFewPartials && PeriodTable::KnotsFor(harmonics) != 0;
    if (!tabulates) {
        // A table that would be too large is no reason to refuse partials
        // whose plans fit the same memory.
        if (harmonics.size() * kPlanBytesPerSine > PeriodTable::kMaxBytes) {
            throw std::length_error("a waveform's partials would pass their memory limit");
        }
        for (const Partial& h : harmonics) {
            // Shifted in time with the fundamental: harmonic n moves n times as far in its cycle.
            const double shift = static_cast<double>(h.order) * waveform.phase;
            Add(MixSine{static_cast<double>(h.order) * waveform.frequency, h.amplitude, gains, shift - std::floor(shift)});
        }
        return;
    }
    waveforms_.push_back(std::make_shared<const TabulatedWaveform>(
        TabulatedWaveform{waveform.frequency, waveform.phase, PeriodTable(harmonics), gains}));
    if (!plans_ || plans_->made) plans_ = std::make_unique<Plans>();
}

void ToneMix::Add(const MixNoise& noise)
{
    const std::vector<double> gains = ChannelGains(noise.gains, channels_);
    noises_.push_back(std::make_shared<const Noise>(
        Noise{NoiseSource(noise.color, noise.seed, noise.stream, ButterworthBand(noise.low, noise.high, rate_)),
              noise.level, gains}));
}

double LowestNoiseBandEdge(std::uint32_t rate) { return ButterworthBand::LowestEdge(rate); }

std::size_t ToneMix::BlockSamples() { return kKernelBlock; }

std::size_t ToneMix::ScratchValues() const
{
    return kKernelBlock + noises_.size() * channels_ * NoiseSource::kStateValues;
}

void ToneMix::PrepareScratch(double* scratch) const noexcept
{
    for (std::size_t k = 0; k < noises_.size() * channels_; ++k) {
        NoiseSource::ClearState(scratch + kKernelBlock + k * NoiseSource::kStateValues);
    }
}

std::size_t ToneMix::BlocksInARow() { return NoiseSource::kSegment / kKernelBlock; }

void ToneMix::Block(std::uint64_t first, double* out) const
{
    std::vector<double> scratch(ScratchValues());
    PrepareScratch(scratch.data());
    Block(first, out, scratch.data());
}

void ToneMix::Prepare() const
{
    Plans& plans = *plans_;
    std::call_once(plans.once, [&] {
        plans.kernel = *KernelFor(BestSineKernel());
        plans.tables.reserve(channels_);
        for (std::uint16_t c = 0; c < channels_; ++c) {
            const std::size_t count = static_cast<std::size_t>(
                std::count_if(sines_.begin(), sines_.end(), [c](const MixSine& s) { return s.gains[c] != 0.0; }));
            SinePlanTables& tables = plans.tables.emplace_back(count, static_cast<double>(rate_));
            tables.Clear(static_cast<double>(rate_));
            for (const MixSine& sine : sines_) {
                if (sine.gains[c] != 0.0) tables.Add(sine.frequency, sine.level * sine.gains[c], sine.phase);
            }
        }
        for (const SinePlanTables& tables : plans.tables) plans.plans.push_back(tables.Plan());
        for (const MixSweep& sweep : sweeps_) plans.sweeps.emplace_back(sweep, rate_, samples_, channels_);
        plans.made = true;
    });
}

void ToneMix::Block(std::uint64_t first, double* out, double* scratch) const
{
    Prepare();
    const Plans& plans = *plans_;
    const std::size_t C = channels_;
    const std::size_t valid = first >= samples_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(kKernelBlock, samples_ - first));
    std::fill(out, out + kKernelBlock * C, 0.0);
    if (valid == 0) return;

    // The kernel writes one channel's block contiguously; it is spread into the interleaved frames.
    for (std::size_t c = 0; c < C; ++c) {
        if (plans.plans[c].count == 0) continue;
        plans.kernel.Sines(plans.plans[c], first, scratch);
        for (std::size_t i = 0; i < valid; ++i) out[i * C + c] = scratch[i];
    }
    // A waveform's phase is exact at the block's first sample (SinePhase.h)
    // and steps from there: within a block that adds less than 1e-12 of a cycle.
    const double rate = static_cast<double>(rate_);
    // One signal's samples in scratch onto every channel it sounds on.
    auto spread = [&](const std::vector<double>& gains, double scale) {
        for (std::size_t c = 0; c < C; ++c) {
            const double gain = scale * gains[c];
            if (gain == 0.0) continue;
            for (std::size_t i = 0; i < valid; ++i) out[i * C + c] += gain * scratch[i];
        }
    };
    for (const auto& waveform : waveforms_) {
        double start = CyclesAt(waveform->frequency, first, rate) + waveform->phase;
        start -= std::floor(start);
        const double step = waveform->frequency / rate;
        // The phases first, then the table's values: two loops whose samples
        // do not wait for each other.
        for (std::size_t i = 0; i < valid; ++i) {
            const double cycles = start + static_cast<double>(i) * step;  // 0 … 2048: truncation is the floor
            scratch[i] = cycles - static_cast<double>(static_cast<std::int64_t>(cycles));
        }
        waveform->table.Values(scratch, valid);
        spread(waveform->gains, 1.0);
    }
    for (const auto& waveform : repeating_) {
        waveform->period.Fill(first, valid, scratch);
        spread(waveform->gains, 1.0);
    }
    double* noiseStates = scratch + kKernelBlock;
    for (const auto& noise : noises_) {
        for (std::size_t c = 0; c < C; ++c, noiseStates += NoiseSource::kStateValues) {
            const double gain = noise->level * noise->gains[c];
            if (gain == 0.0) continue;
            noise->source.Fill(first, valid, static_cast<std::uint16_t>(c), noiseStates, scratch);
            for (std::size_t i = 0; i < valid; ++i) out[i * C + c] += gain * scratch[i];
        }
    }
    for (const SweepPhase& sweep : plans.sweeps) {
        sweep.Fill(first, valid, scratch);
        for (std::size_t i = 0; i < valid; ++i) {
            double sine = 0.0, cosine = 0.0;
            cycle_sine::SinCos(scratch[i], sine, cosine);
            const double value = sweep.level * sine;
            for (std::size_t c = 0; c < C; ++c) out[i * C + c] += value * sweep.gains[c];
        }
    }
}
