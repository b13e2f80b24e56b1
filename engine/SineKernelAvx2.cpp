// Four samples at a time (compiled with AVX2 and FMA, which SLEEF's AVX2 sine uses).
#include <immintrin.h>
#include <sleef.h>

#include "SineKernelLoop.h"

namespace {
struct Avx2 {
    using Vec = __m256d;
    static constexpr std::size_t kLanes = 4;
    static Vec Set1(double v) { return _mm256_set1_pd(v); }
    static Vec Iota() { return _mm256_setr_pd(0.0, 1.0, 2.0, 3.0); }
    static Vec Add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
    static Vec Sin(Vec x) { return Sleef_sind4_u10avx2(x); }
    static void Store(double* out, Vec v) { _mm256_storeu_pd(out, v); }
};
}  // namespace

void SineBlockAvx2(const SinePlan& plan, std::uint64_t first, double* out) { SineBlockLoop<Avx2>(plan, first, out); }
