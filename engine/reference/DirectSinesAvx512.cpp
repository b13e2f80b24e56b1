// SLEEF's direct sines with the traits of the engine's Avx512 kernels.
#include "SineTraitsAvx512.h"
#include "DirectSineLoop.h"

namespace {
struct Sine {
    static auto Get()
    {
        static const auto sine = direct_sines::SleefSine<kernel_traits::Avx512>("Sleef_sind8_u10avx512f");
        return sine;
    }
};
}  // namespace

std::optional<KernelFunctions> DirectAvx512Kernels(const KernelFunctions& recurrence)
{
    return direct_sines::DirectKernels<kernel_traits::Avx512, Sine>(recurrence);
}
