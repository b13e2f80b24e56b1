/*
 * Runs a render as two separate passes over the same chunks, one finding the peak and one
 * encoding. Both recompute the sines from the plan block by block, so no samples are kept from one
 * pass to the next. The thread index t picks a scratch block of its own, while PeakOfChunks and
 * WriteChunks drive the chunks and take the progress callback. WriteSamples takes amp as given and
 * does not look for the peak itself.
 */
#include "ParallelRender.h"

#include <algorithm>
#include <thread>

#include "Fade.h"

namespace {

std::uint64_t ChunkCount(const RenderJob& job, const RenderMemory& memory)
{
    // Rounds up so that a partial chunk counts: 25 samples in chunks of 10 give (25 + 9) / 10 = 3.
    return (job.samples + memory.chunkSamples - 1) / memory.chunkSamples;
}

// Calls each(s values, first n, count) for the kernel blocks of a chunk.
template <typename Each>
void ForBlocksOfChunk(const RenderJob& job, const RenderMemory& memory, std::uint64_t chunk, double* block, Each each)
{
    const std::uint64_t begin = chunk * memory.chunkSamples;
    const std::uint64_t end = std::min<std::uint64_t>(begin + memory.chunkSamples, job.samples);
    for (std::uint64_t first = begin; first < end; first += kKernelBlock) {
        // A short last block is computed whole (same lanes, same results) and cut.
        job.kernel.Sines(job.plan, first, block);
        each(block, first, static_cast<std::size_t>(std::min<std::uint64_t>(kKernelBlock, end - first)));
    }
}

std::size_t EncodeChunk(const RenderJob& job, const RenderMemory& memory, std::uint64_t chunk, double* block,
                        const SampleFormat& format, double amp, std::uint16_t bytes, unsigned char* out)
{
    std::size_t used = 0;
    ForBlocksOfChunk(job, memory, chunk, block, [&](double* s, std::uint64_t first, std::size_t count) {
        // Only blocks touching a fade pay for the gains. If the fade is longer than the sound, the
        // unsigned subtraction wraps, but then the first test already holds for every block.
        if (job.fadeSamples > 0 &&
            (first < job.fadeSamples || first + count > job.samples - std::uint64_t{job.fadeSamples})) {
            for (std::size_t i = 0; i < count; ++i) s[i] *= FadeGain(first + i, job.samples, job.fadeSamples);
        }
        used += job.kernel.encode(s, count, format, amp, bytes, out + used);
    });
    return used;
}

}  // namespace

unsigned RenderThreads() { return kThreadsAsWorthy; }

RenderMemory::RenderMemory(unsigned threads, std::uint16_t bytesPerSample, std::size_t chunkBlocks)
    : chunkSamples(std::max<std::size_t>(1, chunkBlocks) * kKernelBlock),
      passes(threads, static_cast<std::size_t>(chunkSamples) * bytesPerSample)
{
    // Sized by passes.threads, not the argument, so that there is a block for each index the
    // passes use.
    blocks.reserve(passes.threads);
    for (unsigned t = 0; t < passes.threads; ++t) {
        blocks.push_back(std::make_unique_for_overwrite<double[]>(kKernelBlock));
    }
}

std::optional<double> FindPeak(const RenderJob& job, RenderMemory& memory)
{
    return PeakOfChunks(
        ChunkCount(job, memory), memory.passes,
        [&](unsigned t, std::uint64_t chunk, double largest) {
            ForBlocksOfChunk(job, memory, chunk, memory.blocks[t].get(),
                             [&](const double* s, std::uint64_t, std::size_t count) {
                                 // The running peak goes in and comes back, so it carries across
                                 // blocks.
                                 largest = job.kernel.peak(s, count, largest);
                             });
            return largest;
        },
        job.progress);
}

WriteResult WriteSamples(const RenderJob& job, RenderMemory& memory, const SampleFormat& format, double amp,
                         std::uint16_t bytes, std::FILE* stream, int* systemError)
{
    int error = 0;
    const WriteResult result = WriteChunks(
        ChunkCount(job, memory), memory.chunkSamples * bytes, std::uint64_t{job.samples} * bytes, memory.passes,
        [&](unsigned t, std::uint64_t chunk, unsigned char* out) {
            return EncodeChunk(job, memory, chunk, memory.blocks[t].get(), format, amp, bytes, out);
        },
        job.progress, stream, error);
    // Set on success too, replacing whatever the caller's variable held.
    if (systemError != nullptr) *systemError = error;
    return result;
}
