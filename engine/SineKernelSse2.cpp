// The kernels two samples at a time (compiled with SSE2).
#include "SineTraitsSse2.h"
#include "SineKernelLoop.h"

KernelFunctions Sse2Kernels()
{
    return kernel_loops::MakeKernels<kernel_traits::Sse2>();
}
