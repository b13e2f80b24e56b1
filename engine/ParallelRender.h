// The two passes of a render over all cores: the peak of |s(n)|, then the
// quantized samples, encoded into buffers and written in order, in blocks.
// Memory stays the same whatever the duration.
#pragma once

#include <cstdint>
#include <cstdio>

#include "SampleFormat.h"
#include "SineKernels.h"

struct RenderJob {
    SinePlan plan;
    SineBlockFunction block = nullptr;
    std::uint32_t samples = 0;  ///< N
    unsigned threads = 1;
};

/// The largest |s(n)| for n below N.
double FindPeak(const RenderJob& job);

/// Writes the N samples, each B = bytes little-endian bytes of
/// format.Quantize(amp, s(n)). False when a write failed; nothing more is
/// written after that.
bool WriteSamples(const RenderJob& job, const SampleFormat& format, double amp, std::uint16_t bytes,
                  std::FILE* stream);

/// The threads a render uses: one per core.
unsigned RenderThreads();
