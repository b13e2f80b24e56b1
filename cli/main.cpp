// kalvo-render: the window's tones from a command line. Renders with the same
// engine as the window into a file, standard output or the audio device.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "AudioOutput.h"
#include "SoundInfo.h"
#include "SynSine.h"
#include "ToneArguments.h"
#include "WriteFailure.h"

#ifndef KALVO_VERSION
#define KALVO_VERSION "0"
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;
constexpr int kInterrupted = 130;

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) { interrupted = true; }

const char kHelp[] =
    "使い方: kalvo-render [オプション] 信号... \n"
    "正弦波を合成し、WAVE ファイルに書き出すか再生します。窓と同じ設定なら同じバイト列になります。\n"
    "\n"
    "信号 (20 まで): 周波数[:レベル]\n"
    "  周波数  440、440.5、440Hz、0.44kHz、または音名 A4、C#5、Bb3 (C0 から B8)\n"
    "  レベル  比 0.5、百分率 50%、デシベル -6dB (省略時 1)\n"
    "\n"
    "オプション:\n"
    "  -r, --rate HZ          サンプリング周波数 (既定 11025)\n"
    "  -b, --bits 8|16        量子化ビット数 (既定 16)\n"
    "  -d, --duration T       継続時間: 2、2s、500ms (既定 0.5)\n"
    "  -a, --amplitude A      全体の振幅: 0.8、80%、-2dB (既定 0.8)\n"
    "  -o, --output FILE      書き出すファイル。- なら標準出力へ\n"
    "      --play             再生する\n"
    "      --fade MS          始めと終わりを MS ミリ秒のコサインでフェードする\n"
    "      --harmonics N      最初の信号の 2 倍から N 倍までを加える (サンプリング周波数の半分未満)\n"
    "      --just             音名を純正律で求める (同じオクターブの A を基準に)\n"
    "      --info             書き出した音の情報を表示する\n"
    "  -q, --quiet            エラーのほかは何も表示しない\n"
    "  -h, --help             この説明を表示する\n"
    "      --version          版を表示する\n"
    "\n"
    "終了コード: 0 成功、1 書き出しか再生の失敗、2 引数の誤り\n";

void Say(const std::string& line) { std::fprintf(stderr, "kalvo-render: %s\n", line.c_str()); }

// A bar on standard error for renders that take more than a second, when
// someone is watching the terminal; nothing in pipes and logs.
class ProgressBar {
public:
    explicit ProgressBar(bool wanted) : wanted_(wanted && ::isatty(STDERR_FILENO) == 1)
    {
        // The tests shorten the wait through the environment.
        if (const char* after = std::getenv("KALVO_RENDER_PROGRESS_AFTER_MS")) {
            delay_ = std::chrono::milliseconds(std::atol(after));
        }
    }
    ~ProgressBar()
    {
        if (drawn_) std::fputs("\n", stderr);
    }
    bool Report(double done)
    {
        if (!wanted_) return !interrupted;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < delay_ || (drawn_ && now - last_ < std::chrono::milliseconds(100) && done < 1.0)) {
            return !interrupted;
        }
        constexpr int kWidth = 40;
        const int filled = static_cast<int>(done * kWidth);
        std::fprintf(stderr, "\r書き出し中 [%s%s] %3d%%", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, ' ').c_str(), static_cast<int>(done * 100.0));
        std::fflush(stderr);
        drawn_ = true;
        last_ = now;
        return !interrupted;
    }

private:
    bool wanted_;
    std::chrono::milliseconds delay_{1000};
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_;
};

// A file of our own in the temporary folder, removed when we are done.
class TemporaryWave {
public:
    TemporaryWave()
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern =
            std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/kalvo-render-XXXXXX.wav";
        const int fd = ::mkstemps(pattern.data(), 4);
        if (fd >= 0) {
            ::close(fd);
            path_ = pattern;
        }
    }
    ~TemporaryWave()
    {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryWave(const TemporaryWave&) = delete;
    TemporaryWave& operator=(const TemporaryWave&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

bool CopyToStandardOutput(const std::string& path)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    std::vector<char> buffer(256 * 1024);
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        if (got > 0 && std::fwrite(buffer.data(), 1, got, stdout) != got) ok = false;
        if (!ok || got < buffer.size()) break;
    }
    ok = ok && std::ferror(in) == 0;
    std::fclose(in);
    return std::fflush(stdout) == 0 && ok;
}

void PrintInfo(const RenderRequest& request, const SoundInfo& info, std::FILE* out)
{
    std::fprintf(out, "サンプリング周波数: %u Hz\n", info.rate);
    std::fprintf(out, "量子化ビット数: %u bit\n", static_cast<unsigned>(info.bits));
    std::fprintf(out, "サンプル数: %llu\n", static_cast<unsigned long long>(info.samples));
    std::fprintf(out, "継続時間: %.3f s\n", info.rate > 0 ? static_cast<double>(info.samples) / info.rate : 0.0);
    std::fprintf(out, "ピーク: %s dBFS\n", Decibels(info.peak).c_str());
    std::fprintf(out, "RMS: %s dBFS\n", Decibels(info.rms).c_str());
    if (info.rms > 0.0) {
        std::fprintf(out, "クレストファクタ: %.3f (%s dB)\n", info.peak / info.rms,
                     Decibels(info.peak / info.rms).c_str());
    } else {
        std::fprintf(out, "クレストファクタ: -\n");
    }
    double strongest = 0.0;
    for (const Tone& tone : request.tones) strongest = std::max(strongest, tone.ratio);
    for (std::size_t k = 0; k < request.tones.size(); ++k) {
        const Tone& tone = request.tones[k];
        std::fprintf(out, "信号 %zu: %.3f Hz, %s dB\n", k + 1, tone.frequency,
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
        Say("再生できませんでした: " + failure.what + (failure.detail.empty() ? "" : " 詳細: " + failure.detail));
        return kFailure;
    }
    output.SetPaused(false);
    {
        std::unique_lock lock(end.mutex);
        while (!end.changed.wait_for(lock, std::chrono::milliseconds(100),
                                     [&] { return end.ended || interrupted.load(); })) {
        }
    }
    // The last buffers are on their way to the speaker when the feed has
    // handed them over; closing the device lets the server play them out.
    if (!interrupted) output.Drain();
    output.Close();
    return interrupted ? kInterrupted : 0;
}

int Run(const RenderRequest& request)
{
    PlayEnd end;
    AudioOutput output;
    if (request.play) output.Preload();  // SDL2 loads while the sound renders

    SynSine set;
    if (set.AllocSynSine(request.rate, request.bits, request.duration, static_cast<std::uint16_t>(request.tones.size()),
                         true) != 0) {
        Say("信号の領域を確保できませんでした");
        return kFailure;
    }
    set.SetAmp(request.amp);
    for (std::uint16_t k = 0; k < request.tones.size(); ++k) {
        set.SetFrequency(k, request.tones[k].frequency);
        set.SetAmplitude(k, request.tones[k].ratio);
    }

    // Standard output and a play alone go through a temporary file: a failed
    // render sends nothing down the pipe, and the player streams from a file.
    const bool toStandardOutput = request.output == "-";
    std::optional<TemporaryWave> temporary;
    if (toStandardOutput || request.output.empty()) {
        temporary.emplace();
        if (temporary->Path().empty()) {
            Say("一時ファイルを作成できませんでした");
            return kFailure;
        }
    }
    const std::string path = temporary ? temporary->Path() : request.output;

    ProgressBar bar(!request.quiet);
    RenderStyle style;
    style.fadeSeconds = request.fadeSeconds;
    style.progress = [&bar](double done) { return bar.Report(done); };
    const int code = set.WritetoWAVEFile(path.c_str(), style);
    if (code == SynSine::kCanceled) return kInterrupted;
    if (code < 0) {
        const std::string name = toStandardOutput ? std::string("-") : path;
        Say("'" + name + "' に書き出せませんでした: " + WriteFailureMessage(code));
        return kFailure;
    }
    if (toStandardOutput && !CopyToStandardOutput(path)) {
        Say("標準出力に書き出せませんでした");
        return kFailure;
    }
    if (request.info && !request.quiet) {
        const std::optional<SoundInfo> info = MeasureWaveFile(path);
        if (!info) {
            Say("書き出したファイルを読めませんでした: " + path);
            return kFailure;
        }
        // Standard output may be carrying the sound itself.
        PrintInfo(request, *info, toStandardOutput ? stderr : stdout);
    }
    return request.play ? Play(output, end, path) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    RenderRequest request;
    try {
        request = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        Say(error.message);
        return kUsageError;
    }
    switch (request.action) {
    case RenderRequest::Action::Help:
        std::fputs(kHelp, stdout);
        return 0;
    case RenderRequest::Action::Version:
        std::printf("kalvo-render %s\n", KALVO_VERSION);
        return 0;
    case RenderRequest::Action::Render:
        break;
    }
    return Run(request);
}
