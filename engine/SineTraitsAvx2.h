// Four samples at a time (compiled with AVX2 and FMA).
// The traits SineKernelLoop.h runs on: include only from a file compiled for
// this instruction set.
#pragma once

#include <immintrin.h>

#include <cstddef>

namespace kernel_traits {
struct Avx2 {
    using Vec = __m256d;
    static constexpr std::size_t kLanes = 4;
    // Eight lanes are two registers: four of state and two of coefficients
    // per signal; two signals and the sums fit the 16 registers.
    static constexpr std::size_t kGroup = 2;
    static Vec Set1(double v) { return _mm256_set1_pd(v); }
    static Vec Iota() { return _mm256_setr_pd(0.0, 1.0, 2.0, 3.0); }
    static Vec Load(const double* in) { return _mm256_loadu_pd(in); }
    static void Store(double* out, Vec v) { _mm256_storeu_pd(out, v); }
    static Vec Add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
    static Vec MulSub(Vec a, Vec b, Vec c) { return _mm256_fmsub_pd(a, b, c); }
    static Vec Max(Vec a, Vec b) { return _mm256_max_pd(a, b); }
    static Vec Min(Vec a, Vec b) { return _mm256_min_pd(a, b); }
    static Vec Abs(Vec a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static void StorePcm16(Vec v, unsigned char* out)
    {
        const __m128i whole = _mm256_cvttpd_epi32(v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(whole, whole));
    }
    static void StorePcm8(Vec v, unsigned char* out)
    {
        const __m128i whole = _mm256_cvttpd_epi32(v);
        const __m128i words = _mm_packs_epi32(whole, whole);
        const int four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        __builtin_memcpy(out, &four, 4);
    }
};
}  // namespace kernel_traits
