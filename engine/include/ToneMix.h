// Signals beyond the window's twenty rows, for kalvo-render: any number of
// sines (the partials of band-limited waveforms among them), sweeps whose
// phase is the closed-form integral of their frequency, and several channels,
// each tone placed by per-channel gains. Plain C++; the window never uses it
// (its rows go through SynSine, whose bytes it keeps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "PeriodTable.h"

/// The familiar waveforms as sums of sines.
enum class Waveform { Sawtooth, Square, Triangle };

/// Which harmonics a waveform holds and how loud each is against the
/// fundamental: every one (step 1) or the odd ones (step 2), harmonic n at
/// 1 / n^power, and where the waveform alternates, harmonics 3, 7, 11, …
/// inverted. The one table of the waveforms: kalvo-render's waveforms and
/// the window's presets both read it (the window's rows all start in phase,
/// so its presets take the magnitudes alone).
struct WaveformSeries {
    int step;
    int power;
    bool alternates;
};
constexpr WaveformSeries SeriesOf(Waveform waveform)
{
    switch (waveform) {
    case Waveform::Sawtooth:
        return {1, 1, false};
    case Waveform::Square:
        return {2, 1, false};
    case Waveform::Triangle:
        return {2, 2, true};
    }
    return {1, 1, false};
}

/// One sine of a mix: frequency (0 < f < rate / 2), its peak level (below 0:
/// the sine inverted), and its gain on each channel (as many as the mix has;
/// empty: 1 on every channel).
struct MixSine {
    double frequency = 0.0;
    double level = 1.0;
    std::vector<double> gains;
    /// Where it starts in its cycle: sin(2 pi (f n / rate + phase)), 0 … 1.
    double phase = 0.0;
};

/// A sweep from frequency from to frequency to (both within 0 … rate / 2,
/// above 0 for the logarithmic law) over the whole sound
/// (samples 0 … N - 1): linear, f(t) = f1 + (f2 - f1) t / T, or
/// logarithmic, f(t) = f1 (f2 / f1)^(t / T), T = N / rate. Its phase is the
/// closed-form integral of f from 0, starting at 0, worked out for every
/// sample afresh in long double, never accumulated. With x86's 64-bit long
/// double its error is about k x 2^-64 x (the larger frequency) x n / rate
/// cycles, k = 10 for the linear law and 10 + 2 |ln(f2 / f1)| for the
/// logarithmic: at 20 kHz, within 2e-12 cycles after a minute and 3e-9 after
/// 2^32 samples at 48 kHz.
struct MixSweep {
    enum class Law { Linear, Logarithmic };
    double from = 0.0;
    double to = 0.0;
    Law law = Law::Linear;
    double level = 1.0;
    std::vector<double> gains;
    /// Cycles added to its phase from the start, 0 … 1.
    double phase = 0.0;
};

/// The partials of a band-limited waveform as a sum of sines: every harmonic
/// n with n x frequency below rate / 2, of amplitude (sawtooth) level / n,
/// (square) level / n for odd n, (triangle) level / n² for odd n with the sign
/// alternating, + for n = 1, - for n = 3, + for n = 5 ... So level is the
/// scale of the Fourier series, the fundamental's amplitude, not the
/// waveform's peak: that is about 1.85 level for the sawtooth (pi / 2 with the
/// overshoot at its jump), 0.93 level for the square (pi / 4 and its
/// overshoot) and pi² / 8 = 1.23 level for the triangle. The gains are given
/// to every partial. None when frequency is rate / 2 or more; frequency must
/// be above 0 (std::invalid_argument).
std::vector<MixSine> BandLimitedPartials(Waveform waveform, double frequency, double level, std::uint32_t rate,
                                         const std::vector<double>& gains = {});

/// A band-limited waveform as one tone: the partials of BandLimitedPartials,
/// sounded from a table of their period (PeriodTable) at the exact phase of
/// each sample, so that it costs the same per sample whatever its pitch.
struct MixWaveform {
    Waveform waveform = Waveform::Sawtooth;
    double frequency = 0.0;
    double level = 1.0;
    std::vector<double> gains;
    /// Where its period starts, 0 … 1: the whole waveform shifted in time.
    double phase = 0.0;
};

/// The colours of noise: flat, -3.01 dB per octave, -6.02 dB per octave.
enum class NoiseColor { White, Pink, Brown };

/// A noise of a mix: its RMS (level, against the tones' peaks as they are
/// given), its gain on each channel (empty: 1 on every channel; each channel
/// gets a sequence of its own), which of the seed's sequences it is, and
/// the band it is limited to: its edges in Hz, where it is 3 dB down, each
/// falling 96 dB an octave beyond (0: that edge open).
struct MixNoise {
    NoiseColor color = NoiseColor::White;
    double level = 1.0;
    std::vector<double> gains;
    std::uint64_t seed = 0;
    std::uint64_t stream = 0;
    double low = 0.0;
    double high = 0.0;
};

/// The lowest low edge of a noise's band at rate (about 1.6 Hz at 48 kHz):
/// below it the band's filter rings so long that each segment of the noise
/// (131072 frames) would be filtered from over a million frames before it.
double LowestNoiseBandEdge(std::uint32_t rate);

/// The same partials as harmonic orders of the fundamental and their amplitudes.
std::vector<Partial> BandLimitedOrders(Waveform waveform, double frequency, double level, std::uint32_t rate);

/// Equal-power gains of a tone placed at pan (-1 left … 0 centre … 1 right)
/// on two channels: cos and sin of (pan + 1) pi / 4, exactly 0 on the far
/// channel at either end (so that channel's plan leaves the tone out).
std::vector<double> PanGains(double pan);

class ToneMix {
public:
    /// The largest number of samples: the kernel's exact phase holds n below 2^32.
    static constexpr std::uint64_t kMaxSamples = std::uint64_t{1} << 32;

    /// A mix of channels (at least 1) at rate over samples samples (at most
    /// kMaxSamples). Throws std::invalid_argument otherwise.
    ToneMix(std::uint32_t rate, std::uint16_t channels, std::uint64_t samples);
    ~ToneMix();
    ToneMix(ToneMix&&) noexcept;
    ToneMix& operator=(ToneMix&&) noexcept;

    /// Adds a tone; throws std::invalid_argument for a frequency outside the
    /// range above or gains of another count than the channels. Not while
    /// another thread is in Block.
    void Add(const MixSine& sine);
    void Add(const MixSweep& sweep);
    /// Adds a waveform: where its samples repeat within the sound, one period
    /// of them worked out exactly (RepeatingPeriod); else tabulated
    /// (PeriodTable) unless its few partials are cheaper as sines, or its
    /// table would pass PeriodTable::kMaxBytes and its partials' plans fit
    /// there instead. Throws std::length_error when
    /// neither fits that memory, std::bad_alloc, and std::invalid_argument as
    /// BandLimitedPartials does. A waveform with no partial below half the
    /// rate adds nothing.
    void Add(const MixWaveform& waveform);
    /// Adds a noise (NoiseSource.h). Throws std::invalid_argument for a band
    /// outside 0 … rate / 2 or upside down, std::length_error for a low edge
    /// below LowestNoiseBandEdge(rate).
    void Add(const MixNoise& noise);
    bool HasNoise() const { return !noises_.empty(); }
    /// The most partials a waveform is sounded by as sines: up to about this
    /// many, the recurrence costs less per sample than the table.
    static constexpr std::size_t kFewPartials = 48;

    std::uint32_t Rate() const { return rate_; }
    std::uint16_t Channels() const { return channels_; }
    std::uint64_t Samples() const { return samples_; }

    /// Samples per call of Block: the engine's kernel block.
    static std::size_t BlockSamples();
    /// The values of a caller's scratch for Block: a block of samples, and
    /// what the noises carry from one block to the next (their filters).
    std::size_t ScratchValues() const;
    /// Readies scratch (ScratchValues() values) for the first Block that uses it.
    void PrepareScratch(double* scratch) const noexcept;
    /// Blocks that one thread best takes in a row: the noises' filters go on
    /// from one to the next within this many (NoiseSource's segment).
    static std::size_t BlocksInARow();
    /// Writes the unscaled samples of every channel for n = first … first +
    /// BlockSamples() - 1 (first a multiple of BlockSamples(); samples past
    /// the end are 0) into out, interleaved: out[i x channels + c]. Any
    /// number of threads may call it at once, each with its own out; a
    /// sample depends on n alone, whichever blocks went before.
    /// The sines come from the renderer's recurrence kernel (one plan per
    /// channel, without the sines whose gain there is 0), the sweeps from
    /// their exact phase. scratch holds ScratchValues() values of the
    /// caller's, readied by PrepareScratch; the plans are made on the first
    /// call of any thread unless Prepare made them. Allocates nothing else.
    void Block(std::uint64_t first, double* out, double* scratch) const;
    /// The same with scratch of its own (allocated for this call).
    void Block(std::uint64_t first, double* out) const;
    /// Makes the plans now, on the calling thread, so that the threads that
    /// call Block afterwards allocate nothing. Throws std::bad_alloc.
    void Prepare() const;

private:
    struct Plans;
    std::uint32_t rate_;
    std::uint16_t channels_;
    std::uint64_t samples_;
    std::vector<MixSine> sines_;
    std::vector<MixSweep> sweeps_;
    struct TabulatedWaveform;
    std::vector<std::shared_ptr<const TabulatedWaveform>> waveforms_;
    struct RepeatingWaveform;
    std::vector<std::shared_ptr<const RepeatingWaveform>> repeating_;
    struct Noise;
    std::vector<std::shared_ptr<const Noise>> noises_;
    // Made once, by the first Block of any thread, from the sines added by
    // then; an Add afterwards starts afresh.
    std::unique_ptr<Plans> plans_;
};
