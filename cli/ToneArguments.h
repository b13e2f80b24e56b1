// What kalvo-render is asked to do, read from its command line. Every value
// is taken at the precision at which the window takes it (what its fields
// show), so that the same settings give the same bytes from both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MultitonePhases.h"
#include "PcmFormat.h"
#include "ToneMix.h"

/// What a tone sounds: a sine as a window's row, a band-limited waveform
/// (every harmonic below half the rate, at the waveform's amplitudes), or a
/// sweep over the whole sound.
enum class ToneKind { Sine, Sawtooth, Square, Triangle, Sweep, WhiteNoise, PinkNoise, BrownNoise };

/// Whether a kind is a noise: a level and a place, but no frequency or phase.
constexpr bool IsNoise(ToneKind kind)
{
    return kind == ToneKind::WhiteNoise || kind == ToneKind::PinkNoise || kind == ToneKind::BrownNoise;
}

/// Where a tone sounds: the same on every channel, or placed between channel
/// 1 (left) and channel 2 (right) and silent on any others. Left and Right
/// are kept apart from Pan so that the other channel gets an exact 0.
enum class Placement { Everywhere, Left, Right, Pan };

struct Tone {
    double frequency = 0.0;  ///< Hz, as the window's row would hold it; a waveform's fundamental, a sweep's start
    double ratio = 1.0;      ///< level, 0 … 1: relative to the other tones, or to full scale (--absolute)
    bool muted = false;      ///< a row of a settings file that sounds nothing, as the window's muted and empty rows
    ToneKind kind = ToneKind::Sine;
    double toFrequency = 0.0;  ///< a sweep's end, Hz
    Placement placement = Placement::Everywhere;
    double pan = 0.0;  ///< under Placement::Pan: -1 left … 0 centre … 1 right, equal-power (PanGains)
    /// The start phase given after '~', in degrees; a waveform's is its
    /// fundamental's (the whole waveform shifted), a sweep's its start.
    std::optional<double> phase;
    /// A noise's band, Hz (pink:20-20kHz): where it is 3 dB down; 0: none.
    double bandLow = 0.0;
    double bandHigh = 0.0;
};

struct RenderRequest {
    enum class Action { Render, Help, Version };
    Action action = Action::Render;
    // The window's defaults.
    std::uint32_t rate = 11025;
    std::uint16_t bits = 16;
    double duration = 0.5;  ///< seconds
    double amp = 0.8;  ///< 1 under --absolute unless given
    /// The tones of the command line, or the twenty rows of a settings file.
    std::vector<Tone> tones;
    /// Each tone's ratio is its own peak relative to full scale and the sum
    /// is not normalized; the window's way (false) scales the sum to full scale.
    bool absolute = false;
    double fadeSeconds = 0.0;
    std::string output;  ///< a file name, "-" for standard output, empty for none
    bool play = false;
    bool info = false;
    bool quiet = false;
    // Beyond the window: several channels, other sample formats, sweeps.
    std::uint16_t channels = 1;
    /// Under bits 32: 32-bit floats instead of integers (-b f32).
    bool floatSamples = false;
    /// Triangular dither of one step before quantizing; integers only.
    bool dither = false;
    MixSweep::Law sweepLaw = MixSweep::Law::Linear;
    /// The start phases of the sines that give none of their own (--phases).
    PhaseRule phases = PhaseRule::Zero;
    /// The noises' sequence (--seed): the same seed, the same bytes.
    std::uint64_t seed = 0;
    /// The exact number of samples of --samples; without it the sound has
    /// duration x rate samples, truncated, as the window's.
    std::optional<std::uint64_t> samples;

    /// The sound's samples on each channel: --samples, or the duration at the
    /// rate truncated, as the window's.
    std::uint64_t SampleCount() const
    {
        return samples.value_or(static_cast<std::uint64_t>(duration * static_cast<double>(rate)));
    }

    PcmEncoding Encoding() const
    {
        if (floatSamples) return PcmEncoding::Float32;
        switch (bits) {
        case 8: return PcmEncoding::Unsigned8;
        case 24: return PcmEncoding::Signed24;
        case 32: return PcmEncoding::Signed32;
        default: return PcmEncoding::Signed16;
        }
    }
    /// Whether the sound is more than the window's engine makes (mono, 8 or
    /// 16 bits, sines without placement, at any start phases, a duration in
    /// seconds): it then needs the mix (ToneMix, PcmEncoder) instead of SynSine.
    bool NeedsMix() const;
};

/// A malformed command line: the message names the offending argument.
struct UsageError {
    std::string message;
};

/// The most sine tones a command takes: as many as the window has rows, so
/// that every command of sines has its window equivalent. Waveforms and
/// sweeps are not counted: the mix takes any number of partials.
inline constexpr std::size_t kMaxTones = 20;

/// The most channels: the eight of 7.1, the largest layout that
/// WAVE_FORMAT_EXTENSIBLE's channel masks name in common use and players
/// map; a placed tone sounds on channels 1 and 2 only.
inline constexpr std::uint16_t kMaxChannels = 8;

/// Each tone's start phase in cycles (0 … 1): its own where it gives one, else
/// the rule's among the sines that sound (waveforms and sweeps start at 0).
std::vector<double> StartPhases(const RenderRequest& request);

/// Whether name is one for the files this program writes: its last part ends
/// in .wav or .wave (in any case) or has no extension (as /dev/null, or a
/// name a script chose). Any other extension promises a format it would not get.
bool IsWaveName(std::string_view name);

/// Reads the arguments after the program's name; "--" ends the options.
/// Values are read in their ASCII forms (FullWidth.h), so that ４４０
/// is 440; option names and file names are taken as they are. Throws
/// UsageError, whose message shows the argument as it was given.
RenderRequest ParseArguments(const std::vector<std::string>& args);

/// The frequency of a note spelled as the scale panel offers it (letter A-G,
/// then "#" or "b" or nothing, then octave 0-8), in the panel's temperament;
/// nothing for any other text. A4 sounds at referenceA4.
std::optional<double> NoteFrequency(const std::string& text, bool just, double referenceA4 = 440.0);
