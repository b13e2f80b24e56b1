// Rendering a signal set into a complete mono PCM WAVE file.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Diagnostics.h"
#include "ParallelRender.h"
#include "ReplacingFile.h"
#include "SampleFormat.h"
#include "SynSine.h"

namespace {
// Samples in each fade: the seconds at the sampling rate, rounded, at most half the sound.
std::uint32_t FadeSamples(double seconds, std::uint32_t fs, std::uint32_t samples)
{
    if (!(seconds > 0.0)) return 0;
    const double wanted = std::round(seconds * static_cast<double>(fs));
    return static_cast<std::uint32_t>(std::min<double>(wanted, samples / 2));
}
}  // namespace

bool SynSine::SoundingSumIsFinite() const
{
    // |s(n)| never exceeds the sum of the sounding ratios; if that sum (times
    // Amp) overflows, the normalization would only produce infinities and NaN.
    double sum = 0.0;
    for (std::uint16_t i = 0; i < nSig; ++i) {
        if (GetMute(i) == 0) sum += rSig[i];
    }
    return std::isfinite(sum) && std::isfinite(sum * Amp);
}

int SynSine::WritetoWAVEFile(const char* fileName) const
{
    return Render(fileName, FastRender{BestSineKernel(), RenderThreads(), nullptr, 0.0});
}

int SynSine::WritetoWAVEFile(const char* fileName, const RenderProgress& progress) const
{
    return Render(fileName, FastRender{BestSineKernel(), RenderThreads(), &progress, 0.0});
}

int SynSine::WritetoWAVEFile(const char* fileName, const RenderStyle& style) const
{
    return Render(fileName, FastRender{BestSineKernel(), RenderThreads(), &style.progress, style.fadeSeconds});
}

int SynSine::WritetoWAVEFileWith(const char* fileName, SineKernel kernel, unsigned threads,
                                 const RenderProgress& progress) const
{
    return Render(fileName, FastRender{kernel, threads, &progress, 0.0});
}

int SynSine::WritetoWAVEFileReference(const char* fileName) const { return Render(fileName, std::nullopt); }

int SynSine::Render(const char* fileName, std::optional<FastRender> fast) const
{
    if (!IsValid() || !SizeFitsWave() || !SoundingSumIsFinite()) {
        DiagnoseWrite("SynSine::WritetoWAVE:設定された合成情報が不正です");
        return -1;
    }
    // Every piece of working memory is taken before the file is opened, so a
    // shortage is reported like Map's with nothing written. Anything that
    // still runs out of memory later ends the render the same way; the
    // unfinished file is removed on the way out.
    try {
        return RenderInto(fileName, fast);
    } catch (const std::bad_alloc&) {
        DiagnoseWrite("SynSine::WritetoWAVE:Map領域を確保できませんでした");
        return -2;
    }
}

int SynSine::RenderInto(const char* fileName, std::optional<FastRender> fast) const
{
    // A kernel this machine cannot run is refused like a set that cannot be
    // rendered, before anything is opened: its instructions would end the
    // program, and a direct kernel without SLEEF would have no sine to call.
    std::optional<KernelFunctions> kernel;
    if (fast) {
        kernel = KernelFor(fast->kernel);
        if (!kernel) {
            DiagnoseWrite("SynSine::WritetoWAVE:この計算機では選ばれた計算方式を使えません");
            return -1;
        }
    }
    std::uint16_t soundingCount = 0;
    for (std::uint16_t i = 0; i < nSig; ++i) {
        if (GetMute(i) == 0) ++soundingCount;
    }
    std::unique_ptr<std::uint16_t[]> Map;
    if (soundingCount > 0) {
        Map.reset(new (std::nothrow) std::uint16_t[soundingCount]);
        if (!Map) {
            DiagnoseWrite("SynSine::WritetoWAVE:Map領域を確保できませんでした");
            return -2;
        }
        std::uint16_t m = 0;
        for (std::uint16_t i = 0; i < nSig; ++i) {
            if (GetMute(i) == 0) Map[m++] = i;
        }
    }

    std::optional<SinePlanTables> tables;
    std::optional<RenderMemory> memory;
    if (fast) {
        tables.emplace(soundingCount, static_cast<double>(fSamp));
        memory.emplace(fast->threads, BytesPerSample());
    }

    const std::uint32_t N = SampleCount();
    const std::uint16_t B = BytesPerSample();
    ReplacingFile file;
    switch (file.Open(fileName, kWaveHeaderBytes + static_cast<std::uint64_t>(N) * B)) {
    case ReplacingFile::OpenResult::Opened:
        break;
    case ReplacingFile::OpenResult::CannotOpen:
        DiagnoseWrite("SynSine::WritetoWAVE:出力ファイルを開けませんでした");
        return -3;
    case ReplacingFile::OpenResult::NoSpace:
        // The samples could not be written: found before rendering them.
        DiagnoseWrite("SynSine::WritetoWAVE:データ出力に失敗しました");
        return -5;
    }
    bool written = true;
    if (fast) {
        // The kernels take the sounding signals in Map order.
        for (std::uint16_t m = 0; m < soundingCount; ++m) tables->Set(m, fSig[Map[m]], rSig[Map[m]]);
        const RenderProgress* progress = fast->progress != nullptr && *fast->progress ? fast->progress : nullptr;
        RenderJob job{tables->Plan(), *kernel, N, {}, FadeSamples(fast->fadeSeconds, fSamp, N)};
        // Pass 1 is the first half of the work, pass 2 the second.
        if (progress != nullptr) job.progress = [progress](double done) { return (*progress)(done / 2.0); };
        const std::optional<double> peak = FindPeak(job, *memory);
        if (!peak) return kCanceled;  // nothing was written yet; the file is abandoned
        // The header goes out only now, so that a render canceled in pass 1 has
        // not touched even a file that is rewritten in place.
        if (WriteWAVEHeader(file.Stream()) < 0) {
            DiagnoseWrite("SynSine::WritetoWAVE:ヘッダ出力に失敗しました");
            file.Abandon();
            return -4;
        }
        if (progress != nullptr) {
            // A file rewritten in place has lost its old bytes once pass 2
            // writes: it is finished rather than left half old, half new.
            const bool cancelable = !file.WritesInPlace();
            job.progress = [progress, cancelable](double done) {
                return (*progress)(0.5 + done / 2.0) || !cancelable;
            };
        }
        const SampleFormat format = SampleFormat::ForBits(nBit, *peak);
        switch (WriteSamples(job, *memory, format, Amp, B, file.Stream())) {
        case WriteResult::Written:
            break;
        case WriteResult::Failed:
            written = false;
            break;
        case WriteResult::Canceled:
            return kCanceled;
        }
    } else {
        if (WriteWAVEHeader(file.Stream()) < 0) {
            DiagnoseWrite("SynSine::WritetoWAVE:ヘッダ出力に失敗しました");
            file.Abandon();
            return -4;
        }
        // s(n) from n alone, by the same operations in both passes, so that the
        // loudest sample of pass 2 meets full scale exactly as pass 1 found it.
        const double sampleRate = static_cast<double>(fSamp);
        auto sample = [&](std::uint32_t n) {
            const double t = static_cast<double>(n) / sampleRate;
            double sum = 0.0;
            for (std::uint16_t m = 0; m < soundingCount; ++m) {
                const std::uint16_t k = Map[m];
                const double x = (kTwoPi * fSig[k]) * t;
                sum = sum + std::sin(x) * rSig[k];
            }
            return sum;
        };
        double peak = 0.0;
        for (std::uint32_t n = 0; n < N; ++n) {
            const double magnitude = std::fabs(sample(n));
            if (magnitude > peak) peak = magnitude;
        }
        const SampleFormat format = SampleFormat::ForBits(nBit, peak);
        for (std::uint32_t n = 0; n < N && written; ++n) {
            written = WriteInt(format.Quantize(Amp, sample(n)), B, file.Stream()) == B;
        }
    }
    if (!written) {
        DiagnoseWrite("SynSine::WritetoWAVE:データ出力に失敗しました");
        file.Abandon();
        return -5;
    }
    if (!file.Commit()) {
        DiagnoseWrite("SynSine::WritetoWAVE:データ出力に失敗しました");
        return -5;
    }
    return 0;
}
