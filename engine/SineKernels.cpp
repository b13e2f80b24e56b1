#include "SineKernels.h"

#include <initializer_list>

bool SineKernelSupported(SineKernel kernel)
{
#if defined(KALVO_X86_KERNELS)
    __builtin_cpu_init();
    switch (kernel) {
    case SineKernel::Scalar:
        return true;
    case SineKernel::Sse2:
        return __builtin_cpu_supports("sse2");
    case SineKernel::Avx2:
        // SLEEF's AVX2 functions use fused multiply-add inside.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SineKernel::Avx512:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return kernel == SineKernel::Scalar;
#endif
}

SineKernel BestSineKernel()
{
    for (SineKernel kernel : {SineKernel::Avx512, SineKernel::Avx2, SineKernel::Sse2}) {
        if (SineKernelSupported(kernel)) return kernel;
    }
    return SineKernel::Scalar;
}

SineBlockFunction SineBlockFor(SineKernel kernel)
{
#if defined(KALVO_X86_KERNELS)
    switch (kernel) {
    case SineKernel::Sse2:
        return SineBlockSse2;
    case SineKernel::Avx2:
        return SineBlockAvx2;
    case SineKernel::Avx512:
        return SineBlockAvx512;
    case SineKernel::Scalar:
        break;
    }
#else
    (void)kernel;  // only the portable kernel is built on this processor
#endif
    return SineBlockScalar;
}

const char* SineKernelName(SineKernel kernel)
{
    switch (kernel) {
    case SineKernel::Sse2:
        return "SSE2";
    case SineKernel::Avx2:
        return "AVX2";
    case SineKernel::Avx512:
        return "AVX-512";
    case SineKernel::Scalar:
        break;
    }
    return "scalar";
}
