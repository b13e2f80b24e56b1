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

/// The familiar waveforms as sums of sines.
enum class Waveform { Sawtooth, Square, Triangle };

/// One sine of a mix: frequency (0 < f < rate / 2), its peak level, and its
/// gain on each channel (as many as the mix has; empty: 1 on every channel).
struct MixSine {
    double frequency = 0.0;
    double level = 1.0;
    std::vector<double> gains;
};

/// A sweep from frequency from to frequency to over the whole sound
/// (samples 0 … N - 1): linear, f(t) = f1 + (f2 - f1) t / T, or
/// logarithmic, f(t) = f1 (f2 / f1)^(t / T), T = N / rate. Its phase is the
/// closed-form integral of f from 0, starting at 0.
struct MixSweep {
    enum class Law { Linear, Logarithmic };
    double from = 0.0;
    double to = 0.0;
    Law law = Law::Linear;
    double level = 1.0;
    std::vector<double> gains;
};

/// The partials of a band-limited waveform at fundamental frequency and peak
/// level... as a sum of sines with the waveform's amplitudes: every harmonic n
/// with n x frequency below rate / 2 (sawtooth: level / n; square: odd n, level / n;
/// triangle: odd n, level / n², the sign alternating: -level / 9 for n = 3).
/// The gains are given to every partial.
std::vector<MixSine> BandLimitedPartials(Waveform waveform, double frequency, double level, std::uint32_t rate,
                                         const std::vector<double>& gains = {});

/// Equal-power gains of a tone placed at pan (-1 left … 0 centre … 1 right)
/// on two channels: cos and sin of (pan + 1) pi / 4.
std::vector<double> PanGains(double pan);

class ToneMix {
public:
    /// A mix of channels (at least 1) at rate over samples samples.
    ToneMix(std::uint32_t rate, std::uint16_t channels, std::uint64_t samples);
    ~ToneMix();
    ToneMix(ToneMix&&) noexcept;
    ToneMix& operator=(ToneMix&&) noexcept;

    void Add(const MixSine& sine);
    void Add(const MixSweep& sweep);

    std::uint32_t Rate() const { return rate_; }
    std::uint16_t Channels() const { return channels_; }
    std::uint64_t Samples() const { return samples_; }

    /// Samples per call of Block: the engine's kernel block.
    static std::size_t BlockSamples();
    /// Writes the unscaled samples of every channel for n = first … first +
    /// BlockSamples() - 1 (first a multiple of BlockSamples(); samples past
    /// the end are 0) into out, interleaved: out[i x channels + c]. Any
    /// number of threads may call it at once, each with its own out.
    /// The sines come from the renderer's recurrence kernel (one plan per
    /// channel), the sweeps from their exact phase.
    void Block(std::uint64_t first, double* out) const;

private:
    struct Plans;
    std::uint32_t rate_;
    std::uint16_t channels_;
    std::uint64_t samples_;
    std::vector<MixSine> sines_;
    std::vector<MixSweep> sweeps_;
    mutable std::unique_ptr<Plans> plans_;  // made on the first Block, from the sines added by then
};
