// The two passes of the sines' render over all cores (ChunkPasses): the peak
// of |s(n)|, then the quantized samples, encoded and written in order, in
// chunks of kernel blocks. Memory stays the same whatever the duration.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "ChunkPasses.h"
#include "SampleFormat.h"
#include "SineKernels.h"

/// Kernel blocks per unit of work: large enough to keep the threads' hand-offs
/// and the writes few (a chunk of 16-bit samples is one write of 32 KiB),
/// small enough that the buffers a render touches stay few pages: on some
/// machines a page's first touch costs as much as rendering thousands of samples.
inline constexpr std::size_t kChunkBlocks = 4;

struct RenderJob {
    SinePlan plan;
    KernelFunctions kernel;
    std::uint32_t samples = 0;  ///< N
    /// Told on the calling thread, after each chunk it finished, the fraction
    /// of the pass done; returning false ends the pass early.
    std::function<bool(double)> progress;
    /// Samples of the raised-cosine fade at each end (Fade.h; pass 2 only, the peak is the unfaded sound's).
    std::uint32_t fadeSamples = 0;
};

/// Everything the passes work in, taken before the output file is opened so
/// that a shortage of memory is reported before anything is written. Its size
/// depends on the number of threads (which it also sets), never on the duration.
struct RenderMemory {
    /// Throws std::bad_alloc.
    RenderMemory(unsigned threads, std::uint16_t bytesPerSample, std::size_t chunkBlocks = kChunkBlocks);
    std::uint64_t chunkSamples;  ///< samples per unit of work
    // Never read before it is written, so never cleared: its pages are first
    // touched by the thread that fills it.
    std::vector<std::unique_ptr<double[]>> blocks;  ///< one kernel block per thread
    ChunkMemory passes;
};

/// The largest |s(n)| for n below N; nothing when the progress canceled it.
std::optional<double> FindPeak(const RenderJob& job, RenderMemory& memory);

/// Writes the N samples, each B = bytes little-endian bytes of
/// format.Quantize(amp, s(n)). After a failed write, or once the progress
/// canceled, nothing more is written; a failure's system reason (errno of the
/// failing write, whichever thread made it) goes to systemError, if given.
WriteResult WriteSamples(const RenderJob& job, RenderMemory& memory, const SampleFormat& format, double amp,
                         std::uint16_t bytes, std::FILE* stream, int* systemError = nullptr);

/// The threads a render runs on: as many as its work is worth, up to one per
/// core (kThreadsAsWorthy).
unsigned RenderThreads();
