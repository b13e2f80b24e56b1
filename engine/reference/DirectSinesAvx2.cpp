// SLEEF's direct sines with the traits of the engine's Avx2 kernels.
#include "SineTraitsAvx2.h"
#include "DirectSineLoop.h"

namespace {
struct Sine {
    static auto Get()
    {
        static const auto sine = direct_sines::SleefSine<kernel_traits::Avx2>("Sleef_sind4_u10avx2");
        return sine;
    }
};
}  // namespace

std::optional<KernelFunctions> DirectAvx2Kernels(const KernelFunctions& recurrence)
{
    return direct_sines::DirectKernels<kernel_traits::Avx2, Sine>(recurrence);
}
