// Two samples at a time (compiled with SSE2).
#include <emmintrin.h>
#include <sleef.h>

#include "SineKernels.h"

void SineBlockSse2(const SinePlan& plan, std::uint64_t first, double* out)
{
    const __m128d rate = _mm_set1_pd(plan.sampleRate);
    const __m128d step = _mm_set1_pd(2.0);
    // n is below 2^32, so it and every lane offset are exact doubles.
    __m128d n = _mm_add_pd(_mm_set1_pd(static_cast<double>(first)), _mm_setr_pd(0.0, 1.0));
    for (std::size_t i = 0; i < kKernelBlock; i += 2) {
        const __m128d t = _mm_div_pd(n, rate);
        __m128d sum = _mm_setzero_pd();
        for (std::size_t k = 0; k < plan.count; ++k) {
            const __m128d x = _mm_mul_pd(_mm_set1_pd(plan.omega[k]), t);
            sum = _mm_add_pd(sum, _mm_mul_pd(Sleef_sind2_u10sse2(x), _mm_set1_pd(plan.ratio[k])));
        }
        _mm_storeu_pd(out + i, sum);
        n = _mm_add_pd(n, step);
    }
}
