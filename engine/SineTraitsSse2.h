// Two samples at a time (compiled with SSE2, which has no fused multiply-add:
// the recurrence rounds twice per step).
// The traits SineKernelLoop.h runs on: include only from a file compiled for
// this instruction set.
#pragma once

#include <emmintrin.h>

#include <cstddef>

namespace kernel_traits {
struct Sse2 {
    using Vec = __m128d;
    static constexpr std::size_t kLanes = 2;
    // Eight lanes are four registers; a signal's state fills half of the 16.
    static constexpr std::size_t kGroup = 1;
    static Vec Set1(double v) { return _mm_set1_pd(v); }
    static Vec Iota() { return _mm_setr_pd(0.0, 1.0); }
    static Vec Load(const double* in) { return _mm_loadu_pd(in); }
    static void Store(double* out, Vec v) { _mm_storeu_pd(out, v); }
    static Vec Add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm_div_pd(a, b); }
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
    static Vec MulSub(Vec a, Vec b, Vec c) { return _mm_sub_pd(_mm_mul_pd(a, b), c); }
    static Vec Max(Vec a, Vec b) { return _mm_max_pd(a, b); }
    static Vec Min(Vec a, Vec b) { return _mm_min_pd(a, b); }
    static Vec Abs(Vec a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static void StorePcm16(Vec v, unsigned char* out)
    {
        const __m128i whole = _mm_cvttpd_epi32(v);
        const int two = _mm_cvtsi128_si32(_mm_packs_epi32(whole, whole));
        __builtin_memcpy(out, &two, 4);
    }
    static void StorePcm8(Vec v, unsigned char* out)
    {
        const __m128i whole = _mm_cvttpd_epi32(v);
        const __m128i words = _mm_packs_epi32(whole, whole);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        __builtin_memcpy(out, &bytes, 2);
    }
};
}  // namespace kernel_traits
