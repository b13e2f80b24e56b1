// Eight samples at a time (compiled with AVX-512F).
#include <immintrin.h>
#include <sleef.h>

#include "SineKernels.h"

void SineBlockAvx512(const SinePlan& plan, std::uint64_t first, double* out)
{
    const __m512d rate = _mm512_set1_pd(plan.sampleRate);
    const __m512d step = _mm512_set1_pd(8.0);
    __m512d n = _mm512_add_pd(_mm512_set1_pd(static_cast<double>(first)),
                              _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0));
    for (std::size_t i = 0; i < kKernelBlock; i += 8) {
        const __m512d t = _mm512_div_pd(n, rate);
        __m512d sum = _mm512_setzero_pd();
        for (std::size_t k = 0; k < plan.count; ++k) {
            const __m512d x = _mm512_mul_pd(_mm512_set1_pd(plan.omega[k]), t);
            sum = _mm512_add_pd(sum, _mm512_mul_pd(Sleef_sind8_u10avx512f(x), _mm512_set1_pd(plan.ratio[k])));
        }
        _mm512_storeu_pd(out + i, sum);
        n = _mm512_add_pd(n, step);
    }
}
