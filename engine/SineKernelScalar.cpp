// The fallback for processors without a vector unit SLEEF knows.
#include <sleef.h>

#include "SineKernels.h"

void SineBlockScalar(const SinePlan& plan, std::uint64_t first, double* out)
{
    for (std::size_t i = 0; i < kKernelBlock; ++i) {
        const double t = static_cast<double>(first + i) / plan.sampleRate;
        double sum = 0.0;
        for (std::size_t k = 0; k < plan.count; ++k) {
            sum = sum + Sleef_sind1_u10purec(plan.omega[k] * t) * plan.ratio[k];
        }
        out[i] = sum;
    }
}
