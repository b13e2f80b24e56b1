// Every way the tests and benchmarks compute s(n): the engine's recurrence for
// each instruction set, and SLEEF's direct sines for each, which follow the
// straightforward loop's operations (DirectSineLoop.h).
#pragma once

#include <optional>

#include "SineKernels.h"
#include "SynSine.h"

enum class ComparedKernel : int {
    Scalar, Sse2, Avx2, Avx512,                  ///< the engine's recurrence (SineKernel's numbers)
    SleefScalar, SleefSse2, SleefAvx2, SleefAvx512,  ///< the direct sines
};

inline constexpr ComparedKernel kAllComparedKernels[] = {
    ComparedKernel::Scalar,      ComparedKernel::Sse2,      ComparedKernel::Avx2,      ComparedKernel::Avx512,
    ComparedKernel::SleefScalar, ComparedKernel::SleefSse2, ComparedKernel::SleefAvx2, ComparedKernel::SleefAvx512,
};

/// The engine's own kernel among them.
inline ComparedKernel Compared(SineKernel kernel) { return static_cast<ComparedKernel>(kernel); }
/// The one the engine renders with on this machine.
inline ComparedKernel BestComparedKernel() { return Compared(BestSineKernel()); }

/// The functions of a kernel this machine runs (its instruction set, and
/// SLEEF's sine for a direct one); nothing for any other.
std::optional<KernelFunctions> ComparedKernelFor(ComparedKernel kernel);
bool ComparedKernelSupported(ComparedKernel kernel);
const char* ComparedKernelName(ComparedKernel kernel);
bool IsDirect(ComparedKernel kernel);
