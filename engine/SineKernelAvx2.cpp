// Four samples at a time (compiled with AVX2 and FMA, which SLEEF's AVX2 sine uses).
#include <immintrin.h>
#include <sleef.h>

#include "SineKernels.h"

void SineBlockAvx2(const SinePlan& plan, std::uint64_t first, double* out)
{
    const __m256d rate = _mm256_set1_pd(plan.sampleRate);
    const __m256d step = _mm256_set1_pd(4.0);
    __m256d n = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(first)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    for (std::size_t i = 0; i < kKernelBlock; i += 4) {
        const __m256d t = _mm256_div_pd(n, rate);
        __m256d sum = _mm256_setzero_pd();
        for (std::size_t k = 0; k < plan.count; ++k) {
            const __m256d x = _mm256_mul_pd(_mm256_set1_pd(plan.omega[k]), t);
            sum = _mm256_add_pd(sum, _mm256_mul_pd(Sleef_sind4_u10avx2(x), _mm256_set1_pd(plan.ratio[k])));
        }
        _mm256_storeu_pd(out + i, sum);
        n = _mm256_add_pd(n, step);
    }
}
