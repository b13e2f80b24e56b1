// The unscaled samples s(n) of a block of consecutive n, computed a vector of
// samples at a time with SLEEF's 1-ULP sine. Each lane performs exactly the
// operations of the straightforward loop, in the same order:
//   t = n / fs;  sum = 0;  for each sounding k: sum = sum + sin(omega[k] * t) * ratio[k]
// with omega[k] = 2 pi x f[k]. Only the sine function differs from the
// reference, so results differ from it in the last bits at most, and a sample
// comes out the same whichever block or lane computes it.
#pragma once

#include <cstddef>
#include <cstdint>

/// The sounding signals of one render, in Map order.
struct SinePlan {
    double sampleRate = 0.0;
    const double* omega = nullptr;  ///< 2 pi x frequency, per sounding signal
    const double* ratio = nullptr;
    std::size_t count = 0;
};

enum class SineKernel : int { Scalar, Sse2, Avx2, Avx512 };

/// Samples per call that every kernel accepts: a multiple of every vector width.
inline constexpr std::size_t kKernelBlock = 1024;

/// Writes s(first + i) into out[i] for i below kKernelBlock.
using SineBlockFunction = void (*)(const SinePlan& plan, std::uint64_t first, double* out);

/// The widest kernel this processor runs.
SineKernel BestSineKernel();
/// Whether this processor runs the kernel.
bool SineKernelSupported(SineKernel kernel);
/// The block function of a supported kernel.
SineBlockFunction SineBlockFor(SineKernel kernel);
const char* SineKernelName(SineKernel kernel);

// The kernels, each compiled for its instruction set in a file of its own.
void SineBlockScalar(const SinePlan& plan, std::uint64_t first, double* out);
void SineBlockSse2(const SinePlan& plan, std::uint64_t first, double* out);
void SineBlockAvx2(const SinePlan& plan, std::uint64_t first, double* out);
void SineBlockAvx512(const SinePlan& plan, std::uint64_t first, double* out);
