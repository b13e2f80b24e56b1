// Samples of a signal set for a picture of it, exactly as the renderer
// writes them, without writing anything.
#include <algorithm>
#include <new>
#include <vector>

#include "ParallelRender.h"
#include "SampleFormat.h"
#include "SineKernels.h"
#include "SynSine.h"

int SynSine::PreviewSamples(std::uint32_t first, std::uint32_t count, std::int32_t* out, std::uint32_t peakSamples,
                            bool& wholePeak) const
{
    const std::uint32_t N = SampleCount();
    if (!IsValid() || !SizeFitsWave() || !SoundingSumIsFinite() || first > N || count > N - first) return -1;
    try {
        const SinePlanTables tables = SoundingTables();
        RenderMemory memory(RenderThreads(), BytesPerSample());
        // The kernel the renderer chooses, so that every sample is the file's.
        const RenderJob job{tables.Plan(), *KernelFor(BestSineKernel()), std::min(N, peakSamples), {}};
        wholePeak = job.samples == N;
        const SampleFormat format = SampleFormat::ForBits(nBit, *FindPeak(job, memory));
        std::vector<double> block(kKernelBlock);
        for (std::uint64_t n = first; n < std::uint64_t{first} + count;) {
            const std::uint64_t blockStart = n / kKernelBlock * kKernelBlock;
            job.kernel.Sines(job.plan, blockStart, block.data());
            const std::uint64_t end = std::min<std::uint64_t>(blockStart + kKernelBlock, std::uint64_t{first} + count);
            for (; n < end; ++n) out[n - first] = format.Quantize(Amp, block[n - blockStart]);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -2;
    }
}
