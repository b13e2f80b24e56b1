#include "LiveSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "SampleFormat.h"
#include "SincResampler.h"
#include "SineKernels.h"
#include "SinePhase.h"

namespace {

// The phase of sample n is kept exact while n < 2^32 (SinePhase.h): the
// live sound begins a new count well before, at a block's start.
constexpr std::uint64_t kRecountAt = std::uint64_t{1} << 31;
// Live samples the interpolation may look back on: a power of two.
constexpr std::size_t kRingSize = 4096;
constexpr std::size_t kRingMask = kRingSize - 1;
constexpr std::uint64_t kNoBlock = std::numeric_limits<std::uint64_t>::max();

double Wrapped(double cycles)
{
    cycles -= std::floor(cycles);
    return cycles >= 1.0 ? 0.0 : cycles;
}

// Where a row's tone stands: the frequency it sounds at and the fraction of
// a cycle added to its phase at n (0 while it has kept the file's phase).
struct RowPhase {
    double frequency = 0.0;
    double offset = 0.0;
    double start = 0.0;  ///< the start phase the row was given (LiveRow::phase)
    bool active = false;  ///< sounding or fading
};

}  // namespace

struct LiveSynth::State {
    State()
    {
        cur.Clear(0.0);
        prev.Clear(0.0);
    }

    KernelFunctions kernel = *KernelFor(BestSineKernel());
    SincResampler resampler;

    bool started = false;
    LiveTone tone;          // the tone sounding, or fading in
    LiveTone pending;       // a tone at another rate, waiting for rows that cannot sound there to fade
    bool hasPending = false;

    std::uint32_t rate = 0;
    std::uint16_t bits = 16;
    std::uint64_t n = 0;  // the next live sample, counted in this epoch at this rate
    std::array<RowPhase, kLiveRows> rows{};

    // The sum now (cur: the tone's own ratios, quantized as the file) and,
    // during a ramp, the sound it ramps from (prev: levels relative to full scale).
    // Room for every row, made here so that the device's thread never allocates; empty until a tone comes.
    SinePlanTables cur{kLiveRows, 0.0}, prev{kLiveRows, 0.0};
    std::array<double, kLiveRows> curRatio{}, prevLevel{};
    SampleFormat format;
    double amp = 0.0;
    double level = 0.0;  // amp / peak: full scale's share per unit of the sum
    bool ramping = false;
    std::uint32_t rampAt = 0, rampLength = 1;

    alignas(64) std::array<double, kKernelBlock> curBlock{};
    alignas(64) std::array<double, kKernelBlock> prevBlock{};
    std::uint64_t block = kNoBlock;

    // Interpolation to the device's rate, when this rate is another.
    bool direct = true;
    std::array<double, kRingSize> ring{};
    std::uint64_t epochStart = 0;  // the live sample at which output 0 of this epoch stands
    std::uint64_t outputs = 0;     // outputs of this epoch

    double FullScale() const { return bits == 8 ? 127.0 : 32767.0; }
    double ZeroLevel() const { return bits == 8 ? 128.0 : 0.0; }
};

LiveSynth::LiveSynth(std::uint32_t deviceRate) : deviceRate_(deviceRate), state_(std::make_unique<State>()) {}

LiveSynth::~LiveSynth() = default;

// The rest works on the state; kept as free functions of this file.
namespace live {

using State = LiveSynth::State;

double LevelOf(const LiveTone& tone, double& peakUsed)
{
    if (tone.peak >= 0.0) {
        peakUsed = tone.peak;
    } else {
        // Not known yet: the sum of the ratios, which no peak exceeds, so that
        // nothing clips until the peak is known and the level ramps to it.
        peakUsed = 0.0;
        for (std::size_t k = 0; k < kLiveRows; ++k) {
            if (tone.Sounds(k)) peakUsed += tone.rows[k].ratio;
        }
    }
    return peakUsed > kSilencePeak ? tone.amp / peakUsed : 0.0;
}

/// The level at which each row sounds this moment, as a share of full scale.
std::array<double, kLiveRows> LevelsNow(const State& s)
{
    std::array<double, kLiveRows> levels{};
    const double t = s.ramping ? static_cast<double>(s.rampAt) / s.rampLength : 1.0;
    for (std::size_t k = 0; k < kLiveRows; ++k) {
        levels[k] = s.ramping ? (1.0 - t) * s.prevLevel[k] + t * s.level * s.curRatio[k] : s.level * s.curRatio[k];
    }
    return levels;
}

/// Takes tone in at the current sample: frequencies at once with their
/// phases going on, levels along a ramp from where they are.
void Retune(State& s, const LiveTone& tone, bool keepLevel)
{
    const std::array<double, kLiveRows> from = LevelsNow(s);
    s.prev.Clear(s.rate);
    s.cur.Clear(s.rate);
    for (std::size_t k = 0; k < kLiveRows; ++k) {
        RowPhase& row = s.rows[k];
        const bool sounds = tone.Sounds(k);
        if (sounds) {
            const double f = tone.rows[k].frequency;
            if (row.active && row.frequency != f) {
                // The same phase at n at the new frequency.
                row.offset = Wrapped(CyclesAt(row.frequency, s.n, s.rate) + row.offset - CyclesAt(f, s.n, s.rate));
            } else if (!row.active) {
                row.offset = tone.rows[k].phase;  // a tone that starts has the file's phase
                row.start = tone.rows[k].phase;
            }
            row.frequency = f;
        }
        // A new start phase moves the row by as much, the old phase fading
        // out along the ramp as the new one fades in.
        const double fadingOffset = row.offset;
        if (sounds && row.start != tone.rows[k].phase) {
            row.offset = Wrapped(row.offset + tone.rows[k].phase - row.start);
            row.start = tone.rows[k].phase;
        }
        s.prevLevel[k] = from[k];
        s.curRatio[k] = sounds ? tone.rows[k].ratio : 0.0;
        row.active = from[k] > 0.0 || sounds;
        if (from[k] > 0.0) s.prev.Add(row.frequency, from[k], fadingOffset);
        if (sounds) s.cur.Add(row.frequency, s.curRatio[k], row.offset);
    }
    if (!keepLevel) {
        double peakUsed = 0.0;
        s.level = LevelOf(tone, peakUsed);
        s.format = SampleFormat::ForBits(tone.bits, peakUsed);
        s.amp = tone.amp;
    }
    s.tone = tone;
    s.ramping = true;
    s.rampAt = 0;
    s.rampLength = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(s.rate * LiveSynth::kRampSeconds)));
    s.block = kNoBlock;
}

void EndRamp(State& s)
{
    s.ramping = false;
    s.prev.Clear(s.rate);
    for (std::size_t k = 0; k < kLiveRows; ++k) {
        if (s.curRatio[k] == 0.0) s.rows[k].active = false;
    }
}

/// The sample's PCM value at the tone's depth; advances to the next.
std::int32_t NextPcm(State& s, const KernelFunctions& kernel, bool holdRamp)
{
    const std::uint64_t block = s.n / kKernelBlock;
    if (block != s.block) {
        const std::uint64_t first = block * kKernelBlock;
        kernel.Sines(s.cur.Plan(), first, s.curBlock.data());
        if (s.ramping) kernel.Sines(s.prev.Plan(), first, s.prevBlock.data());
        s.block = block;
    }
    const std::size_t i = s.n % kKernelBlock;
    ++s.n;
    if (!s.ramping) return s.format.Quantize(s.amp, s.curBlock[i]);
    const double t = static_cast<double>(s.rampAt) / s.rampLength;
    double v = ((1.0 - t) * s.prevBlock[i] + t * s.level * s.curBlock[i]) * s.FullScale() + s.ZeroLevel();
    if (!holdRamp && ++s.rampAt >= s.rampLength) EndRamp(s);
    v = std::clamp(v, s.format.lowest, s.format.highest);
    return static_cast<std::int32_t>(v);
}

double Relative(const State& s, std::int32_t pcm)
{
    return (pcm - s.ZeroLevel()) / (s.bits == 8 ? 128.0 : 32768.0);
}

/// Puts the next live sample into the ring, at its own index.
void Produce(State& s, const KernelFunctions& kernel, bool holdRamp)
{
    const std::uint64_t at = s.n;
    s.ring[at & kRingMask] = Relative(s, NextPcm(s, kernel, holdRamp));
}

/// The output's time in live samples of this epoch: whole and fraction.
void OutputTime(const State& s, std::uint32_t deviceRate, std::uint64_t& whole, double& fraction)
{
    if (s.direct) {
        whole = s.n;
        fraction = 0.0;
        return;
    }
    const std::uint64_t num = s.outputs * s.rate;
    whole = s.epochStart + num / deviceRate;
    fraction = static_cast<double>(num % deviceRate) / deviceRate;
}

/// Counts anew at rate from the output's time, each active tone going on
/// from its phase there: the samples before are the tones' own past, so
/// that interpolation starts with no edge.
void NewEpoch(State& s, std::uint32_t rate, std::uint32_t deviceRate, const KernelFunctions& kernel)
{
    std::uint64_t whole = 0;
    double fraction = 0.0;
    OutputTime(s, deviceRate, whole, fraction);
    std::array<double, kLiveRows> phase{};
    for (std::size_t k = 0; k < kLiveRows; ++k) {
        const RowPhase& row = s.rows[k];
        if (row.active) {
            phase[k] = Wrapped(CyclesAt(row.frequency, whole, s.rate) + row.frequency * fraction / s.rate + row.offset);
        }
    }
    s.direct = rate == deviceRate;
    std::uint64_t history = 0;
    if (!s.direct) {
        s.resampler.SetRates(rate, deviceRate);
        history = static_cast<std::uint64_t>(s.resampler.HalfWidth()) + 1;
    }
    s.rate = rate;
    for (std::size_t k = 0; k < kLiveRows; ++k) {
        RowPhase& row = s.rows[k];
        if (row.active) row.offset = Wrapped(phase[k] - CyclesAt(row.frequency, history, rate));
    }
    // The plans hold the offsets and the tables of the rate: made again.
    s.cur.Clear(rate);
    s.prev.Clear(rate);
    for (std::size_t k = 0; k < kLiveRows; ++k) {
        const RowPhase& row = s.rows[k];
        if (s.curRatio[k] > 0.0) s.cur.Add(row.frequency, s.curRatio[k], row.offset);
        if (s.ramping && s.prevLevel[k] > 0.0) s.prev.Add(row.frequency, s.prevLevel[k], row.offset);
    }
    s.n = 0;
    s.block = kNoBlock;
    s.epochStart = history;
    s.outputs = 0;
    while (s.n < history) Produce(s, kernel, true);
}

}  // namespace live

void LiveSynth::Apply(const LiveTone& tone) noexcept
{
    State& s = *state_;
    // The frame first: whoever sees the serial sees its frame too.
    if (tone.serial != appliedSerial_.load(std::memory_order_relaxed)) {
        appliedAt_.store(frames_, std::memory_order_release);
        appliedSerial_.store(tone.serial, std::memory_order_release);
    }
    if (tone.peak >= 0.0) {
        settledAt_.store(frames_, std::memory_order_release);
        settledSerial_.store(tone.serial, std::memory_order_release);
    }
    if (!s.started) {
        // The first tone: every row at phase 0 at sample 0, as in the file.
        s.started = true;
        s.bits = tone.bits;
        s.rate = tone.rate;
        s.direct = true;
        live::Retune(s, tone, false);
        live::EndRamp(s);
        live::NewEpoch(s, tone.rate, deviceRate_, s.kernel);
        silent_.store(s.cur.Count() == 0, std::memory_order_release);
        return;
    }
    s.hasPending = false;
    if (tone.rate != s.rate) {
        // Rows that cannot sound at the new rate fade out at this one first.
        LiveTone fading = s.tone;
        bool fades = false;
        for (std::size_t k = 0; k < kLiveRows; ++k) {
            if (s.rows[k].active && s.rows[k].frequency >= tone.rate * 0.5) {
                fading.rows[k].ratio = 0.0;
                fades = true;
            }
        }
        if (fades) {
            live::Retune(s, fading, true);
            s.pending = tone;
            s.hasPending = true;
            return;
        }
        live::NewEpoch(s, tone.rate, deviceRate_, s.kernel);
    } else if (s.tone.SameSound(tone) && s.tone.peak == tone.peak) {
        return;
    }
    s.bits = tone.bits;
    live::Retune(s, tone, false);
}

void LiveSynth::Render(std::int16_t* out, std::size_t frames) noexcept
{
    State& s = *state_;
    for (std::size_t j = 0; j < frames; ++j) {
        if (!s.started) {
            out[j] = 0;
        } else if (s.direct) {
            const std::int32_t pcm = live::NextPcm(s, s.kernel, false);
            out[j] = static_cast<std::int16_t>(s.bits == 8 ? (pcm - 128) * 256 : pcm);
        } else {
            std::uint64_t whole = 0;
            double fraction = 0.0;
            live::OutputTime(s, deviceRate_, whole, fraction);
            const auto needed = whole + static_cast<std::uint64_t>(s.resampler.HalfWidth());
            while (s.n <= needed) live::Produce(s, s.kernel, false);
            const double y = s.resampler.At(s.ring.data(), kRingMask, whole, fraction) * 32768.0;
            out[j] = static_cast<std::int16_t>(std::clamp(std::nearbyint(y), -32768.0, 32767.0));
            ++s.outputs;
        }
        ++frames_;
        if (!s.started) continue;
        if (!s.ramping && s.hasPending) {
            // The rows that could not sound at the new rate have faded.
            s.hasPending = false;
            live::NewEpoch(s, s.pending.rate, deviceRate_, s.kernel);
            s.bits = s.pending.bits;
            live::Retune(s, s.pending, false);
        } else if (s.n >= kRecountAt && !s.ramping && s.n % kKernelBlock == 0) {
            live::NewEpoch(s, s.rate, deviceRate_, s.kernel);
        }
    }
    silent_.store(!s.started || (s.cur.Count() == 0 && !s.ramping), std::memory_order_release);
}
