// Eight samples at a time (compiled with AVX-512F).
#include <immintrin.h>
#include <sleef.h>

#include "SineKernelLoop.h"

namespace {
struct Avx512 {
    using Vec = __m512d;
    static constexpr std::size_t kLanes = 8;
    static Vec Set1(double v) { return _mm512_set1_pd(v); }
    static Vec Iota() { return _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0); }
    static Vec Add(Vec a, Vec b) { return _mm512_add_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm512_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm512_div_pd(a, b); }
    static Vec Sin(Vec x) { return Sleef_sind8_u10avx512f(x); }
    static void Store(double* out, Vec v) { _mm512_storeu_pd(out, v); }
};
}  // namespace

void SineBlockAvx512(const SinePlan& plan, std::uint64_t first, double* out)
{
    SineBlockLoop<Avx512>(plan, first, out);
}
