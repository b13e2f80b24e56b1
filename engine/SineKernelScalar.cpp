// The portable kernels: on processors without one of the vector kernels
// these do all the work.
#include "SineTraitsScalar.h"
#include "SineKernelLoop.h"

KernelFunctions ScalarKernels()
{
    return kernel_loops::MakeKernels<kernel_traits::Scalar>();
}
