// kalvo-render: the window's tones from a command line. Renders with the same
// engine as the window into a file, standard output or the audio device.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AudioOutput.h"
#include "EngineDiagnostics.h"
#include "Escaped.h"
#include "LastResort.h"
#include "Messages.h"
#include "MixRender.h"
#include "ProcessEnd.h"
#include "ProgressBar.h"
#include "RenderFailures.h"
#include "QuietAlsa.h"
#include "SoundInfo.h"
#include "SynSine.h"
#include "ToneArguments.h"

#ifndef KALVO_VERSION
#define KALVO_VERSION "0"
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;
// Run's results besides an exit status: the program then ends by the signal,
// once everything is cleaned up.
constexpr int kInterrupted = -1;
constexpr int kBrokenPipe = -2;

std::atomic<bool>& interrupted = EndingRequested();
// How often a wait that a signal might not interrupt looks at the flag.
constexpr int kSignalLookMs = 100;

// The usage in five parts, each translated as a whole.
const char* const kHelp[] = {
    N_("Usage: kalvo-render [OPTION]... TONE...\n"
       "  or:  kalvo-render --settings FILE.kalvo [OPTION]... [TONE]...\n"
       "Sums sine waves and writes them as a WAVE file or plays them; the window's\n"
       "settings give the same bytes.\n"
       "\n"),
    N_("Tones: [KIND:]FREQUENCY[:LEVEL][~PHASE][@PLACE]\n"
       "  FREQUENCY  440, 440.5, 440Hz, 0.44kHz, or a note A4, C#5, Bb3 (C0 to B8)\n"
       "  LEVEL      a ratio 0.5, a percentage 50%, decibels -6dB (default 1)\n"
       "  KIND       none: a sine, up to 20 of them as the window's rows;\n"
       "             saw, square, triangle: the waveform without aliasing, every\n"
       "             harmonic below half the rate, in any number;\n"
       "             sweep:F1-F2 from F1 to F2 over the duration (the first '-'\n"
       "             that does not follow an exponent's e: sweep:1e-3-2e-3kHz)\n"
       "  NOISE      white, pink or brown (-3 and -6 dB an octave) with no\n"
       "             frequency: white, pink:-20dB@L; its LEVEL is its RMS; a\n"
       "             band F1-F2 first keeps it there (3 dB down at F1 and F2,\n"
       "             96 dB an octave beyond): pink:20-20kHz:-20dB\n"
       "  ~PHASE     the start phase in degrees (default 0): 440~90 starts at its\n"
       "             peak; a waveform's shifts it whole in time\n"
       "  @PLACE     with -c 2 or more: @L on channel 1, @R on channel 2, or a pan\n"
       "             @-1 to @1 between them (equal power); without it the tone\n"
       "             sounds the same on every channel\n"
       "\n"
       "Levels are relative to the other tones. The sum is normalized so that its peak\n"
       "meets full scale, and -a scales it all. 440 880:-6dB puts 880 Hz 6 dB below\n"
       "440 Hz, but a tone alone sounds the same at any level: 440:-6dB is 440. Under\n"
       "--absolute each level is the tone's own peak against full scale (440:-6dB\n"
       "peaks at -6 dBFS), and nothing is normalized.\n"
       "\n"),
    N_("Options:\n"
       "  -r, --rate HZ          sampling rate (default 11025)\n"
       "  -b, --bits B           bits per sample: 8, 16, 24, 32, or f32 for 32-bit\n"
       "                         floats (default 16)\n"
       "  -c, --channels N       channels, 1 to 8 (default 1)\n"
       "  -d, --duration T       duration: 2, 2s, 500ms, 2min, 1h, 1:30, 1:02:03.5\n"
       "                         (default 0.5)\n"
       "      --samples N        the duration as a number of samples, instead of -d\n"
       "  -a, --amplitude A      overall amplitude: 0.8, 80%, -2dB (default 0.8)\n"
       "      --settings FILE    the settings of a .kalvo file that the window saved:\n"
       "                         the options given beside it override its values,\n"
       "                         tones replace its rows\n"
       "  -o, --output FILE      the file to write (.wav); - for standard output\n"
       "      --play             play the sound\n"
       "      --fade MS          fade in and out over MS milliseconds with a cosine\n"
       "      --harmonics N      harmonics 2 to N of the first tone, below half the rate\n"
       "      --just             notes in just intonation (from A of the same octave)\n"
       "      --sweep lin|log    sweeps linear or logarithmic in frequency (default lin)\n"
       "      --phases RULE      the start phases of the sines without one of their\n"
       "                         own: zero (default), schroeder, newman, or low-crest,\n"
       "                         searched for the lowest crest factor\n"
       "      --seed N           the noises' sequence (default 0): the same seed, the\n"
       "                         same bytes\n"
       "      --dither           triangular dither of one step before quantizing to\n"
       "                         integers (off by default, as in the window)\n"
       "      --absolute         each level is the tone's peak against full scale; the\n"
       "                         sum is not normalized, nor written if its peak passes\n"
       "                         full scale; -a is 1 by default and scales all tones\n"
       "      --info             show the figures of the sound written\n"
       "  -q, --quiet            print nothing but errors\n"
       "  -h, --help             show this help\n"
       "      --version          show the version\n"
       "  --                     read every argument after it as a tone\n"
       "\n"),
    N_("Examples:\n"
       "  kalvo-render C4 E4 G4 -r 48000 -d 2 -o chord.wav\n"
       "  kalvo-render saw:110 -r 48000 -b 24 -d 1min -o saw.wav\n"
       "  kalvo-render square:A2 triangle:A3:-6dB -r 44100 -o waves.wav\n"
       "  kalvo-render sweep:20-20kHz --sweep log -r 48000 -b f32 -d 10 -o sweep.wav\n"
       "  kalvo-render -c 2 C4@L E4@R G4@0.5 -r 48000 -d 2 -o stereo.wav\n"
       "  kalvo-render 1kHz --samples 48000 -r 48000 --dither -o tick.wav\n"
       "\n"),
    N_("Exit status: 0 success, 1 writing or playing failed, 2 bad arguments (also\n"
       "a sum past full scale under --absolute), 128 + the signal's number when a\n"
       "signal ended it (130 for Ctrl+C, 141 for a closed pipe)\n"),
};

void Say(const std::string& line) { std::fprintf(stderr, "kalvo-render: %s\n", line.c_str()); }

// The system's reason for a failure, as the C library words it.
std::string Reason(int error) { return error != 0 ? std::strerror(error) : std::string(); }

// A file of our own in the temporary folder, removed when we are done.
class TemporaryWave {
public:
    TemporaryWave()
    {
        const char* folder = std::getenv("TMPDIR");
        folder_ = folder != nullptr && *folder != '\0' ? folder : "/tmp";
        std::string pattern = folder_ + "/kalvo-render-XXXXXX.wav";
        const int fd = ::mkstemps(pattern.data(), 4);
        if (fd >= 0) {
            ::close(fd);
            path_ = pattern;
        } else {
            error_ = errno;
        }
    }
    ~TemporaryWave()
    {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryWave(const TemporaryWave&) = delete;
    TemporaryWave& operator=(const TemporaryWave&) = delete;
    /// Empty when no file could be made (Error says why).
    const std::string& Path() const { return path_; }
    const std::string& Folder() const { return folder_; }
    int Error() const { return error_; }

private:
    std::string folder_;
    std::string path_;
    int error_ = 0;
};

// Where a sound goes that is not written as a file of its own: standard
// output, or a device or pipe named by -o. It receives the sound only once
// the render is complete, so that a failed or interrupted render sends
// nothing, and the figures of --info come from the complete file.
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream()
    {
        if (owned_) ::close(fd_);
    }
    /// Standard output.
    void UseStandardOutput() { fd_ = STDOUT_FILENO; }
    /// Opens name if it is a device or a pipe: 0, or the system's reason
    /// (EINTR when a signal asked the program to end); Open() stays false for
    /// anything else, which is written as a file.
    int OpenIfNotFile(const std::string& name)
    {
        struct stat status {};
        if (::stat(name.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return 0;
        // A FIFO takes no writer before it has a reader (ENXIO without
        // waiting): wait for one, looking at the signals in between.
        for (;;) {
            fd_ = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd_ >= 0 || errno != ENXIO) break;
            if (interrupted) return EINTR;
            ::poll(nullptr, 0, kSignalLookMs);
        }
        if (fd_ < 0) return errno;
        owned_ = true;
        // The writes block again, as everywhere else; CopyFile waits with poll.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return 0;
    }
    bool Open() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

// Waits until fd takes bytes: 0, or EINTR when a signal asked the program to
// end, or the system's reason. A signal that comes just before a blocking
// write would be missed, so the wait looks at the flag every few tenths.
int WaitWritable(int fd)
{
    for (;;) {
        if (interrupted) return EINTR;
        pollfd wanted{fd, POLLOUT, 0};
        const int ready = ::poll(&wanted, 1, kSignalLookMs);
        if (ready > 0) return 0;  // an error or a hang-up too: the write then tells which
        if (ready < 0 && errno != EINTR) return errno;
    }
}

// Copies the file at path into fd: 0, or the system's reason for the failing
// read or write (EINTR when a signal asked the program to end).
int CopyFile(const std::string& path, int fd)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    // A pipe that is ready takes PIPE_BUF bytes without blocking; files and
    // devices take large writes.
    struct stat status {};
    const bool pipe = ::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
    const std::size_t step = pipe ? PIPE_BUF : 256 * 1024;
    std::vector<char> buffer(256 * 1024);
    int error = 0;
    while (error == 0) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        for (ssize_t done = 0; done < got && error == 0;) {
            error = WaitWritable(fd);
            if (error != 0) break;
            const ssize_t put =
                ::write(fd, buffer.data() + done, std::min<std::size_t>(step, static_cast<std::size_t>(got - done)));
            if (put < 0 && errno != EINTR) error = errno;
            if (put > 0) done += put;
        }
    }
    ::close(in);
    return error;
}

// Whether descriptor fd and standard output are the same file: the figures
// of --info must then not go into the sound.
bool IsStandardOutputFile(const struct stat& file)
{
    struct stat out {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

bool IsStandardOutput(int fd)
{
    struct stat file {};
    return ::fstat(fd, &file) == 0 && IsStandardOutputFile(file);
}

bool NamesStandardOutput(const std::string& name)
{
    struct stat file {};
    return ::stat(name.c_str(), &file) == 0 && IsStandardOutputFile(file);
}

// What failed, for a negative code of SynSine::WritetoWAVEFile, in the user's language.
const char* WriteFailureText(int code) { return _(RenderFailure(code).english); }

// One line for a failed render: what failed, where, and the system's reason.
std::string WriteFailureLine(int code, const std::string& name, int error)
{
    if (error == 0) return Format(_("cannot write '%s': %s"), Escaped(name).c_str(), WriteFailureText(code));
    return Format(_("cannot write '%s': %s: %s"), Escaped(name).c_str(), WriteFailureText(code),
                  Reason(error).c_str());
}

// The player's sentences are the window's, in Japanese; the command says them
// in the user's language. Any other passes as it is.
std::string PlayFailureText(const std::string& what)
{
    static const struct {
        const char* window;
        const char* text;
    } kTexts[] = {
        {"音声出力を使えません。", N_("audio output cannot be used")},
        {"音声出力装置を開けませんでした。", N_("the audio device cannot be opened")},
        {"再生するファイルを開けませんでした。", N_("the file to play cannot be opened")},
        {"音声出力装置が使えなくなりました。", N_("the audio device went away while playing")},
    };
    for (const auto& text : kTexts) {
        if (what == text.window) return _(text.text);
    }
    return what;
}

std::string PlayFailureLine(const AudioOutput::Failure& failure)
{
    const std::string what = PlayFailureText(failure.what);
    // A lost server's detail is the window's own sentence, not a library's
    // words: the line says all of it already.
    if (failure.detail.empty() || failure.what == AudioOutput::DeviceLost().what) {
        return Format(_("cannot play: %s"), what.c_str());
    }
    return Format(_("cannot play: %s (%s)"), what.c_str(), failure.detail.c_str());
}

ToneMix MixOf(const RenderRequest& request);

// Tone k of the request as the mix takes it, a noise (k its place in the
// request; the noises before it decide which sequence of the seed is its).
MixNoise NoiseOf(const RenderRequest& request, std::size_t k, std::vector<double> gains)
{
    const ToneKind kind = request.tones[k].kind;
    const NoiseColor color = kind == ToneKind::WhiteNoise  ? NoiseColor::White
                             : kind == ToneKind::PinkNoise ? NoiseColor::Pink
                                                           : NoiseColor::Brown;
    const auto stream = static_cast<std::uint64_t>(std::count_if(
        request.tones.begin(), request.tones.begin() + static_cast<std::ptrdiff_t>(k),
        [](const Tone& tone) { return IsNoise(tone.kind); }));
    const Tone& tone = request.tones[k];
    return MixNoise{color, tone.ratio, std::move(gains), request.seed, stream, tone.bandLow, tone.bandHigh};
}

// Noise k's RMS and peak in the sound (its samples times scale, scale being
// what the render multiplied the sum by against full scale), measured on the
// noise alone.
void PrintNoise(const RenderRequest& request, std::size_t k, double scale, std::FILE* out)
{
    ToneMix mix(request.rate, 1, request.SampleCount());
    mix.Add(NoiseOf(request, k, {}));
    std::vector<double> scratch(mix.ScratchValues()), block(ToneMix::BlockSamples());
    mix.PrepareScratch(scratch.data());
    double peak = 0.0, squares = 0.0;
    for (std::uint64_t first = 0; first < mix.Samples(); first += ToneMix::BlockSamples()) {
        mix.Block(first, block.data(), scratch.data());
        const std::uint64_t valid = std::min<std::uint64_t>(ToneMix::BlockSamples(), mix.Samples() - first);
        for (std::uint64_t i = 0; i < valid; ++i) {
            peak = std::max(peak, std::fabs(block[i]));
            squares += block[i] * block[i];
        }
    }
    const double rms = mix.Samples() > 0 ? std::sqrt(squares / static_cast<double>(mix.Samples())) : 0.0;
    const ToneKind kind = request.tones[k].kind;
    std::string colour = kind == ToneKind::WhiteNoise ? _("white noise")
                         : kind == ToneKind::PinkNoise ? _("pink noise")
                                                       : _("brown noise");
    if (const Tone& tone = request.tones[k]; tone.bandLow > 0.0) {
        char low[32], high[32];
        std::snprintf(low, sizeof low, "%.10g", tone.bandLow);
        std::snprintf(high, sizeof high, "%.10g", tone.bandHigh);
        colour = Format(_("%s from %s to %s Hz"), colour.c_str(), low, high);
    }
    std::fprintf(out, _("Tone %zu: %s, RMS %s dBFS, peak %s dBFS\n"), k + 1, colour.c_str(),
                 Decibels(rms * scale).c_str(), Decibels(peak * scale).c_str());
}

void PrintInfo(const RenderRequest& request, const SoundInfo& info, std::FILE* out)
{
    std::fprintf(out, _("Sampling rate: %u Hz\n"), info.rate);
    std::fprintf(out, _("Bits: %u bit\n"), static_cast<unsigned>(info.bits));
    std::fprintf(out, _("Samples: %llu\n"), static_cast<unsigned long long>(info.samples));
    std::fprintf(out, _("Duration: %.3f s\n"), info.rate > 0 ? static_cast<double>(info.samples) / info.rate : 0.0);
    std::fprintf(out, _("Peak: %s dBFS\n"), Decibels(info.peak).c_str());
    std::fprintf(out, _("RMS: %s dBFS\n"), Decibels(info.rms).c_str());
    if (info.rms > 0.0) {
        std::fprintf(out, _("Crest factor: %.3f (%s dB)\n"), info.peak / info.rms,
                     Decibels(info.peak / info.rms).c_str());
    } else {
        std::fputs(_("Crest factor: -\n"), out);
    }
    if (request.absolute) {
        // Each tone's own peak in the sound, the overall amplitude included.
        std::fputs(_("Levels: absolute (each tone's peak, not normalized)\n"), out);
        for (std::size_t k = 0; k < request.tones.size(); ++k) {
            const Tone& tone = request.tones[k];
            if (tone.muted) continue;
            if (IsNoise(tone.kind)) {
                PrintNoise(request, k, request.amp, out);
                continue;
            }
            std::fprintf(out, _("Tone %zu: %.3f Hz, %s dBFS\n"), k + 1, tone.frequency,
                         Decibels(tone.ratio * request.amp).c_str());
        }
        return;
    }
    std::fputs(_("Levels: relative (the sum normalized to full scale)\n"), out);
    double strongest = 0.0;
    for (const Tone& tone : request.tones) {
        if (!IsNoise(tone.kind)) strongest = std::max(strongest, tone.muted ? 0.0 : tone.ratio);
    }
    // The noises' figures in the file: the sum was scaled so that its peak meets full scale.
    double sumPeak = 0.0;
    const bool noises = std::any_of(request.tones.begin(), request.tones.end(), [](const Tone& t) { return IsNoise(t.kind); });
    if (noises && MixPeak(MixOf(request), sumPeak) != 0) sumPeak = 0.0;
    // A settings file's tones keep their rows' numbers.
    for (std::size_t k = 0; k < request.tones.size(); ++k) {
        const Tone& tone = request.tones[k];
        if (tone.muted) continue;
        if (IsNoise(tone.kind)) {
            PrintNoise(request, k, sumPeak > 0.0 ? request.amp / sumPeak : 0.0, out);
            continue;
        }
        std::fprintf(out, _("Tone %zu: %.3f Hz, %s dB\n"), k + 1, tone.frequency,
                     Decibels(strongest > 0.0 ? tone.ratio / strongest : 0.0).c_str());
    }
}

// What the end of a play tells the waiting thread. Declared before the output,
// whose feeder thread calls back into it, so that the output goes first.
struct PlayEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

int Play(AudioOutput& output, PlayEnd& end, const std::string& path)
{
    AudioOutput::Failure failure;
    const bool opened = output.Open(path, [&end] {
        {
            std::lock_guard lock(end.mutex);
            end.ended = true;
        }
        end.changed.notify_all();
    }, failure);
    if (!opened) {
        Say(PlayFailureLine(failure));
        return kFailure;
    }
    output.SetPaused(false);
    {
        std::unique_lock lock(end.mutex);
        // The device is looked at every tenth of a second: a server that went
        // away ends the play with a failure, not a silent wait to the end.
        while (!end.changed.wait_for(lock, std::chrono::milliseconds(100),
                                     [&] { return end.ended || interrupted.load() || output.Lost(); })) {
        }
    }
    if (AudioOutput::Failure lost; !end.ended && !interrupted && output.Lost(lost)) {
        output.Close();
        Say(PlayFailureLine(lost));
        return kFailure;
    }
    // The last buffers are on their way to the speaker when the feed has
    // handed them over; closing the device lets the server play them out.
    if (!interrupted) output.Drain();
    output.Close();
    return interrupted ? kInterrupted : 0;
}

// A tone's gain on each channel: none (the same everywhere), channel 1 or 2
// alone, or equal-power between them; other channels silent.
std::vector<double> GainsOf(const Tone& tone, std::uint16_t channels)
{
    std::vector<double> gains;
    switch (tone.placement) {
    case Placement::Everywhere:
        return gains;
    case Placement::Left:
        gains = {1.0, 0.0};
        break;
    case Placement::Right:
        gains = {0.0, 1.0};
        break;
    case Placement::Pan:
        gains = PanGains(tone.pan);
        break;
    }
    gains.resize(channels, 0.0);
    return gains;
}

// The request's sound as a mix: sines, waveforms (each one table of its period), sweeps.
ToneMix MixOf(const RenderRequest& request)
{
    ToneMix mix(request.rate, request.channels, request.SampleCount());
    const std::vector<double> phases = StartPhases(request);
    for (std::size_t k = 0; k < request.tones.size(); ++k) {
        const Tone& tone = request.tones[k];
        const double phase = phases[k];
        if (tone.muted) continue;
        const std::vector<double> gains = GainsOf(tone, request.channels);
        switch (tone.kind) {
        case ToneKind::Sine:
            mix.Add(MixSine{tone.frequency, tone.ratio, gains, phase});
            break;
        case ToneKind::Sawtooth:
        case ToneKind::Square:
        case ToneKind::Triangle: {
            const Waveform waveform = tone.kind == ToneKind::Sawtooth ? Waveform::Sawtooth
                                      : tone.kind == ToneKind::Square ? Waveform::Square
                                                                      : Waveform::Triangle;
            mix.Add(MixWaveform{waveform, tone.frequency, tone.ratio, gains, phase});
            break;
        }
        case ToneKind::Sweep:
            mix.Add(MixSweep{tone.frequency, tone.toFrequency, request.sweepLaw, tone.ratio, gains, phase});
            break;
        case ToneKind::WhiteNoise:
        case ToneKind::PinkNoise:
        case ToneKind::BrownNoise:
            mix.Add(NoiseOf(request, k, gains));
            break;
        }
    }
    return mix;
}

int Run(const RenderRequest& request)
{
    PlayEnd end;
    AudioOutput output;
    if (request.play) {
        // alsa-lib's own lines would come before the program's one line.
        QuietAlsa();
        output.Preload();  // SDL2 loads while the sound renders
    }

    // The window's sounds through the window's engine, bytes for bytes; the
    // rest (waveforms, sweeps, channels, other depths, dither) through the mix.
    std::optional<ToneMix> mix;
    SynSine set;
    if (request.NeedsMix()) {
        try {
            mix.emplace(MixOf(request));
        } catch (const std::bad_alloc&) {
            Say(_("out of memory for the tones"));
            return kFailure;
        } catch (const std::length_error&) {
            // Known before any work: the waveform's pitch is too low for its rate.
            Say(Format(_("a waveform this low needs more than %zu MB of memory at %u Hz: raise its frequency or "
                         "lower the rate"),
                       PeriodTable::kMaxBytes >> 20, static_cast<unsigned>(request.rate)));
            return kUsageError;
        }
    } else {
        if (set.AllocSynSine(request.rate, request.bits, request.duration,
                             static_cast<std::uint16_t>(request.tones.size()), true) != 0) {
            Say(_("out of memory for the tones"));
            return kFailure;
        }
        set.SetAmp(request.amp);
        const std::vector<double> phases = StartPhases(request);
        for (std::uint16_t k = 0; k < request.tones.size(); ++k) {
            set.SetFrequency(k, request.tones[k].frequency);
            set.SetAmplitude(k, request.tones[k].ratio);
            set.SetPhase(k, phases[k]);
            if (request.tones[k].muted) set.SetMute(k);
        }
    }

    ProgressBar bar(stderr, !request.quiet && ::isatty(STDERR_FILENO) == 1);
    // A render reports its progress, and goes on unless a signal came.
    const auto reported = [&bar](double done) {
        bar.Report(done);
        return !interrupted;
    };
    RenderStyle style;
    style.fadeSeconds = request.fadeSeconds;
    style.progress = reported;
    if (request.absolute) {
        // The sum's peak decides before anything is opened: one pass, the
        // first half of the work; the render itself then needs no other.
        double peak = 0.0;
        const RenderProgress half = [&reported](double done) { return reported(done / 2.0); };
        const int found = mix ? MixPeak(*mix, peak, half) : set.SumPeak(peak, half);
        if (found == SynSine::kCanceled) return kInterrupted;
        if (found < 0) {
            Say(_("out of memory for the tones"));
            return kFailure;
        }
        if (peak * request.amp > 1.0) {
            const std::string decibels = Decibels(peak * request.amp);
            Say(Format(_("the tones add up to a peak of +%s dBFS (%.3f times full scale), beyond full scale "
                         "(lower their levels or -a by %s dB or more)"),
                       decibels.c_str(), peak * request.amp, decibels.c_str()));
            return kUsageError;
        }
        style.normalize = false;
        style.progress = [&reported](double done) { return reported(0.5 + done / 2.0); };
    }

    // Standard output, devices and pipes take the sound through a temporary
    // file, and so does a play alone (the player streams from a file).
    Stream stream;
    if (request.output == "-") {
        stream.UseStandardOutput();
    } else if (!request.output.empty()) {
        if (const int error = stream.OpenIfNotFile(request.output); error != 0) {
            if (interrupted) return kInterrupted;
            Say(Format(_("cannot write to '%s': %s"), Escaped(request.output).c_str(), Reason(error).c_str()));
            return kFailure;
        }
    }
    const bool toStandardOutput = request.output == "-";
    if (stream.Open() && ::isatty(stream.Descriptor()) == 1) {
        // As compressors do: binary bytes would only disturb the terminal.
        Say(toStandardOutput ? std::string(_("standard output is a terminal: no WAVE file is written onto a terminal "
                                             "(redirect it, or give -o FILE)"))
                             : Format(_("'%s' is a terminal: no WAVE file is written onto a terminal "
                                        "(redirect it, or give -o FILE)"),
                                      Escaped(request.output).c_str()));
        return kFailure;
    }
    std::optional<TemporaryWave> temporary;
    if (stream.Open() || request.output.empty()) {
        temporary.emplace();
        if (temporary->Path().empty()) {
            Say(Format(_("cannot create a temporary file in '%s': %s"), Escaped(temporary->Folder()).c_str(),
                       Reason(temporary->Error()).c_str()));
            return kFailure;
        }
    }
    const std::string path = temporary ? temporary->Path() : request.output;

    int systemError = 0;
    style.systemError = &systemError;
    int code = 0;
    if (mix) {
        MixStyle mixStyle;
        mixStyle.normalize = style.normalize;
        mixStyle.amp = request.amp;
        mixStyle.dither = request.dither;
        mixStyle.fadeSeconds = request.fadeSeconds;
        mixStyle.progress = style.progress;
        mixStyle.systemError = &systemError;
        code = WriteMixWave(*mix, request.Encoding(), mixStyle, path.c_str());
    } else {
        code = set.WritetoWAVEFile(path.c_str(), style);
    }
    if (code == SynSine::kCanceled) return kInterrupted;
    if (code < 0) {
        if (systemError == EPIPE) return kBrokenPipe;
        Say(WriteFailureLine(code, path, systemError));
        return kFailure;
    }
    if (stream.Open()) {
        if (const int error = CopyFile(path, stream.Descriptor()); error != 0) {
            if (error == EPIPE) return kBrokenPipe;
            if (interrupted) return kInterrupted;
            Say(toStandardOutput
                    ? Format(_("cannot write to standard output: %s"), Reason(error).c_str())
                    : Format(_("cannot write to '%s': %s"), Escaped(request.output).c_str(), Reason(error).c_str()));
            return kFailure;
        }
    }
    if (request.info && !request.quiet) {
        const std::optional<SoundInfo> info = MeasureWaveFile(path);
        if (!info) {
            Say(Format(_("cannot read back the written file '%s'"), Escaped(path).c_str()));
            return kFailure;
        }
        // Standard output may be carrying the sound itself.
        const bool soundOnStandardOutput = stream.Open() ? IsStandardOutput(stream.Descriptor())
                                                         : NamesStandardOutput(request.output);
        PrintInfo(request, *info, soundOnStandardOutput ? stderr : stdout);
    }
    return request.play ? Play(output, end, path) : 0;
}

int Main(int argc, char** argv)
{
    RenderRequest request;
    try {
        request = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        Say(error.message);
        return kUsageError;
    }
    int status = 0;
    switch (request.action) {
    case RenderRequest::Action::Help: {
        // All of it in one buffer, written at the end: a write that fails
        // then tells its own reason (a full buffer's write mid-way would be
        // remembered only as an error, not as its reason).
        static char whole[16384];
        std::setvbuf(stdout, whole, _IOFBF, sizeof whole);
        for (const char* part : kHelp) std::fputs(_(part), stdout);
        break;
    }
    case RenderRequest::Action::Version:
        std::printf("kalvo-render %s\n", KALVO_VERSION);
        break;
    case RenderRequest::Action::Render:
        status = Run(request);
        break;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    GuardStandardDescriptors();
    UseMessageCatalogue();
    CatchEndingSignals();
    // The program words its own messages; the engine's lines would repeat
    // them with internal names, or land in the sound on standard output.
    SetDiagnosticSink(DiscardDiagnostic);

    int status = WithLastResort([&] { return Main(argc, argv); });
    // Everything of ours is cleaned up by now: a signal may end the program.
    if (status == kInterrupted || interrupted) EndBySignal(EndingSignal() != 0 ? EndingSignal() : SIGINT);
    if (status == kBrokenPipe) EndBySignal(SIGPIPE);
    // What went to standard output must have arrived, or the status says so.
    if (const int error = CloseStandardOutput(); error != 0) {
        if (error == EPIPE) EndBySignal(SIGPIPE);
        Say(Format(_("cannot write to standard output: %s"), Reason(error).c_str()));
        if (status == 0) status = kFailure;
    }
    return status;
}
