// The kernels four samples at a time (compiled with AVX2 and FMA).
#include "SineTraitsAvx2.h"
#include "SineKernelLoop.h"

KernelFunctions Avx2Kernels()
{
    return kernel_loops::MakeKernels<kernel_traits::Avx2>();
}
