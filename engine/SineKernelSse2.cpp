// Two samples at a time (compiled with SSE2).
#include <emmintrin.h>
#include <sleef.h>

#include "SineKernelLoop.h"

namespace {
struct Sse2 {
    using Vec = __m128d;
    static constexpr std::size_t kLanes = 2;
    static Vec Set1(double v) { return _mm_set1_pd(v); }
    static Vec Iota() { return _mm_setr_pd(0.0, 1.0); }
    static Vec Add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm_div_pd(a, b); }
    static Vec Sin(Vec x) { return Sleef_sind2_u10sse2(x); }
    static void Store(double* out, Vec v) { _mm_storeu_pd(out, v); }
};
}  // namespace

void SineBlockSse2(const SinePlan& plan, std::uint64_t first, double* out) { SineBlockLoop<Sse2>(plan, first, out); }
