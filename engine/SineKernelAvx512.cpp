// The kernels eight samples at a time (compiled with AVX-512F).
#include "SineTraitsAvx512.h"
#include "SineKernelLoop.h"

KernelFunctions Avx512Kernels()
{
    return kernel_loops::MakeKernels<kernel_traits::Avx512>();
}
