// SLEEF's direct sines with the traits of the engine's Sse2 kernels.
#include "SineTraitsSse2.h"
#include "DirectSineLoop.h"

namespace {
struct Sine {
    static auto Get()
    {
        static const auto sine = direct_sines::SleefSine<kernel_traits::Sse2>("Sleef_sind2_u10sse2");
        return sine;
    }
};
}  // namespace

std::optional<KernelFunctions> DirectSse2Kernels(const KernelFunctions& recurrence)
{
    return direct_sines::DirectKernels<kernel_traits::Sse2, Sine>(recurrence);
}
