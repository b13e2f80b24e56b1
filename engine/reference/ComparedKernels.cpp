/*
 * Turns a compared kernel's number into a set of kernel functions. The number is first mapped to
 * the engine kernel of the same instruction set; if KernelFor gives nothing for that, the lookup
 * ends there. A recurrence kernel is returned as found, while a direct one is passed on to its own
 * factory, which can still return nothing.
 */
#include "ComparedKernels.h"

std::optional<KernelFunctions> DirectScalarKernels(const KernelFunctions& recurrence);
std::optional<KernelFunctions> DirectSse2Kernels(const KernelFunctions& recurrence);
std::optional<KernelFunctions> DirectAvx2Kernels(const KernelFunctions& recurrence);
std::optional<KernelFunctions> DirectAvx512Kernels(const KernelFunctions& recurrence);

namespace {
// The engine's kernel of the same instruction set.
SineKernel InstructionSet(ComparedKernel kernel)
{
    const int number = static_cast<int>(kernel);
    // The direct kernels follow the four recurrence ones in the same order: SleefAvx2 is 6, and 6
    // - 4 = 2 is Avx2. Reordering either half would pair the wrong sets.
    return static_cast<SineKernel>(IsDirect(kernel) ? number - 4 : number);
}
}  // namespace

bool IsDirect(ComparedKernel kernel)
{
    // Holds only while the direct enumerators stay contiguous, SleefScalar first and SleefAvx512
    // last.
    return kernel >= ComparedKernel::SleefScalar && kernel <= ComparedKernel::SleefAvx512;
}

std::optional<KernelFunctions> ComparedKernelFor(ComparedKernel kernel)
{
    // The instruction set first: SLEEF is not loaded for a kernel that could not run anyway.
    const std::optional<KernelFunctions> recurrence = KernelFor(InstructionSet(kernel));
    if (!recurrence || !IsDirect(kernel)) return recurrence;
    switch (kernel) {
#if defined(KALVO_X86_KERNELS)
    case ComparedKernel::SleefSse2:
        return DirectSse2Kernels(*recurrence);
    case ComparedKernel::SleefAvx2:
        return DirectAvx2Kernels(*recurrence);
    case ComparedKernel::SleefAvx512:
        return DirectAvx512Kernels(*recurrence);
#endif
    case ComparedKernel::SleefScalar:
        return DirectScalarKernels(*recurrence);
    // Without KALVO_X86_KERNELS the direct x86 kernels end here.
    default:
        return std::nullopt;
    }
}

// Runs the full lookup, so a direct kernel needs its factory to succeed too.
bool ComparedKernelSupported(ComparedKernel kernel) { return ComparedKernelFor(kernel).has_value(); }

const char* ComparedKernelName(ComparedKernel kernel)
{
    switch (kernel) {
    case ComparedKernel::Scalar:
        return "recurrence scalar";
    case ComparedKernel::Sse2:
        return "recurrence SSE2";
    case ComparedKernel::Avx2:
        return "recurrence AVX2";
    case ComparedKernel::Avx512:
        return "recurrence AVX-512";
    case ComparedKernel::SleefScalar:
        return "SLEEF scalar";
    case ComparedKernel::SleefSse2:
        return "SLEEF SSE2";
    case ComparedKernel::SleefAvx2:
        return "SLEEF AVX2";
    case ComparedKernel::SleefAvx512:
        return "SLEEF AVX-512";
    }
    return "?";
}
