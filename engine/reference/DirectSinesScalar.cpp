// SLEEF's direct sines with the traits of the engine's portable kernels.
#include "SineTraitsScalar.h"
#include "DirectSineLoop.h"

namespace {
struct Sine {
    static auto Get()
    {
        static const auto sine = direct_sines::SleefSine<kernel_traits::Scalar>("Sleef_sind1_u10purec");
        return sine;
    }
};
}  // namespace

std::optional<KernelFunctions> DirectScalarKernels(const KernelFunctions& recurrence)
{
    return direct_sines::DirectKernels<kernel_traits::Scalar, Sine>(recurrence);
}
