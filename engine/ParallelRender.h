// The two passes of a render over all cores: the peak of |s(n)|, then the
// quantized samples, encoded into buffers and written in order, in blocks.
// Memory stays the same whatever the duration.
#pragma once

#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "SampleFormat.h"
#include "SineKernels.h"

struct RenderJob {
    SinePlan plan;
    SineBlockFunction block = nullptr;
    std::uint32_t samples = 0;  ///< N
};

/// Everything the passes work in, taken before the output file is opened so
/// that a shortage of memory is reported before anything is written. Its size
/// depends on the number of threads (which it also sets), never on the duration.
struct RenderMemory {
    /// Throws std::bad_alloc.
    RenderMemory(unsigned threads, std::uint16_t bytesPerSample);
    std::vector<std::vector<double>> blocks;        ///< one kernel block per thread
    std::vector<std::vector<unsigned char>> slots;  ///< encoded chunks in flight
    std::vector<double> peaks;                      ///< each thread's largest |s(n)|
    std::vector<std::size_t> filled;                ///< bytes waiting in each slot
    std::vector<std::thread> helpers;               ///< capacity for every helper thread
};

/// The largest |s(n)| for n below N.
double FindPeak(const RenderJob& job, RenderMemory& memory);

/// Writes the N samples, each B = bytes little-endian bytes of
/// format.Quantize(amp, s(n)). False when a write failed; nothing more is
/// written after that.
bool WriteSamples(const RenderJob& job, RenderMemory& memory, const SampleFormat& format, double amp,
                  std::uint16_t bytes, std::FILE* stream);

/// The threads a render uses: one per core.
unsigned RenderThreads();
