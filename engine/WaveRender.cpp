// Rendering a signal set into a complete mono PCM WAVE file.
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Diagnostics.h"
#include "Fade.h"
#include "KernelRender.h"
#include "ParallelRender.h"
#include "ReplacingFile.h"
#include "SampleFormat.h"
#include "SynSine.h"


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
    return Render(fileName, FastRender{nullptr, RenderThreads(), nullptr, 0.0});
}

int SynSine::WritetoWAVEFile(const char* fileName, const RenderProgress& progress) const
{
    return Render(fileName, FastRender{nullptr, RenderThreads(), &progress, 0.0});
}

int SynSine::WritetoWAVEFile(const char* fileName, const RenderStyle& style) const
{
    return Render(fileName, FastRender{nullptr, RenderThreads(), &style.progress, style.fadeSeconds, style.normalize,
                                       style.systemError});
}

int RenderWithKernel(const SynSine& set, const char* fileName, const KernelFunctions& kernel, unsigned threads,
                     const RenderProgress& progress)
{
    return set.Render(fileName, SynSine::FastRender{&kernel, threads, &progress, 0.0});
}

int SynSine::SumPeak(double& peak, const RenderProgress& progress) const
{
    if (!IsValid() || !SizeFitsWave() || !SoundingSumIsFinite()) return -1;
    try {
        const SinePlanTables tables = SoundingTables();
        RenderMemory memory(RenderThreads(), BytesPerSample());
        // The renderer's kernel and pass: the peak is that of the very samples it writes.
        RenderJob job{tables.Plan(), *KernelFor(BestSineKernel()), SampleCount(), {}};
        if (progress) job.progress = progress;
        const std::optional<double> found = FindPeak(job, memory);
        if (!found) return kCanceled;
        peak = *found;
        return 0;
    } catch (const std::bad_alloc&) {
        return -2;
    }
}

SinePlanTables SynSine::SoundingTables() const
{
    std::vector<std::uint16_t> sounding;
    for (std::uint16_t i = 0; i < nSig; ++i) {
        if (GetMute(i) == 0) sounding.push_back(i);
    }
    SinePlanTables tables(sounding.size(), static_cast<double>(fSamp));
    PlanSounding(tables, sounding.data(), static_cast<std::uint16_t>(sounding.size()));
    return tables;
}

void SynSine::PlanSounding(SinePlanTables& tables, const std::uint16_t* map, std::uint16_t count) const
{
    // With their start phases; a set all at phase 0 keeps the plan without offsets, and its bytes.
    tables.Clear(static_cast<double>(fSamp));
    for (std::uint16_t m = 0; m < count; ++m) tables.Add(fSig[map[m]], rSig[map[m]], pSig[map[m]]);
}

int SynSine::Render(const char* fileName, const FastRender& fast) const
{
    int* systemError = fast.systemError;
    if (systemError != nullptr) *systemError = 0;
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
        if (systemError != nullptr) *systemError = ENOMEM;
        return -2;
    }
}

int SynSine::RenderInto(const char* fileName, const FastRender& fast) const
{
    // A failure's line for whoever reads the diagnostics, and its system
    // reason for a caller that words its own message.
    auto fail = [&fast](int code, const char* line, int error) {
        DiagnoseWrite(line);
        if (fast.systemError != nullptr) *fast.systemError = error;
        return code;
    };
    const KernelFunctions kernel = fast.kernel != nullptr ? *fast.kernel : *KernelFor(BestSineKernel());
    std::uint16_t soundingCount = 0;
    for (std::uint16_t i = 0; i < nSig; ++i) {
        if (GetMute(i) == 0) ++soundingCount;
    }
    std::unique_ptr<std::uint16_t[]> Map;
    if (soundingCount > 0) {
        Map.reset(new (std::nothrow) std::uint16_t[soundingCount]);
        if (!Map) return fail(-2, "SynSine::WritetoWAVE:Map領域を確保できませんでした", ENOMEM);
        std::uint16_t m = 0;
        for (std::uint16_t i = 0; i < nSig; ++i) {
            if (GetMute(i) == 0) Map[m++] = i;
        }
    }

    SinePlanTables tables(soundingCount, static_cast<double>(fSamp));
    RenderMemory memory(fast.threads, BytesPerSample());

    const std::uint32_t N = SampleCount();
    const std::uint16_t B = BytesPerSample();
    ReplacingFile file;
    switch (file.Open(fileName, kWaveHeaderBytes + static_cast<std::uint64_t>(N) * B)) {
    case ReplacingFile::OpenResult::Opened:
        break;
    case ReplacingFile::OpenResult::CannotOpen:
        return fail(-3, "SynSine::WritetoWAVE:出力ファイルを開けませんでした", file.Error());
    case ReplacingFile::OpenResult::NoSpace:
        // The samples could not be written: found before rendering them.
        return fail(-5, "SynSine::WritetoWAVE:データ出力に失敗しました", file.Error());
    }
    // The header goes into the stream's buffer; a failure to take it is the
    // stream's, with the reason the system gave.
    auto headerFailed = [&] {
        const int error = errno != 0 ? errno : EIO;
        file.Abandon();
        return fail(-4, "SynSine::WritetoWAVE:ヘッダ出力に失敗しました", error);
    };
    // The kernels take the sounding signals in Map order.
    PlanSounding(tables, Map.get(), soundingCount);
    const RenderProgress* progress = fast.progress != nullptr && *fast.progress ? fast.progress : nullptr;
    RenderJob job{tables.Plan(), kernel, N, {}, static_cast<std::uint32_t>(FadeFrames(fast.fadeSeconds, fSamp, N))};
    // Pass 1 is the first half of the work, pass 2 the second; at a fixed
    // scale there is no pass 1 (a sum of 1 is full scale).
    std::optional<double> peak = 1.0;
    if (fast.normalize) {
        if (progress != nullptr) job.progress = [progress](double done) { return (*progress)(done / 2.0); };
        peak = FindPeak(job, memory);
        if (!peak) return kCanceled;  // nothing was written yet; the file is abandoned
    }
    // The header goes out only now, so that a render canceled in pass 1 has
    // not touched even a file that is rewritten in place.
    errno = 0;
    if (WriteWAVEHeader(file.Stream()) < 0) return headerFailed();
    if (progress != nullptr) {
        // A file rewritten in place has lost its old bytes once pass 2
        // writes: it is finished rather than left half old, half new.
        const bool cancelable = !file.WritesInPlace();
        const double start = fast.normalize ? 0.5 : 0.0;
        job.progress = [progress, cancelable, start](double done) {
            return (*progress)(start + done * (1.0 - start)) || !cancelable;
        };
    }
    const SampleFormat format = SampleFormat::ForBits(nBit, *peak);
    bool written = true;
    int writeError = 0;
    switch (WriteSamples(job, memory, format, Amp, B, file.Stream(), &writeError)) {
    case WriteResult::Written:
        break;
    case WriteResult::Failed:
        written = false;
        break;
    case WriteResult::Canceled:
        return kCanceled;
    }
    if (!written) {
        file.Abandon();
        return fail(-5, "SynSine::WritetoWAVE:データ出力に失敗しました", writeError);
    }
    if (!file.Commit()) return fail(-5, "SynSine::WritetoWAVE:データ出力に失敗しました", file.Error());
    return 0;
}
