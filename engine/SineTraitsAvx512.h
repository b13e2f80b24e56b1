// Eight samples at a time (compiled with AVX-512F, which brings fused multiply-add).
// The traits SineKernelLoop.h runs on: include only from a file compiled for
// this instruction set.
#pragma once

#include <immintrin.h>

#include <cstddef>

// GCC 12's AVX-512 intrinsics start some results from _mm*_undefined_*(),
// which its own uninitialized-use check then reports inside the header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace kernel_traits {
struct Avx512 {
    using Vec = __m512d;
    static constexpr std::size_t kLanes = 8;
    // Two registers of state and two of coefficients per signal: six signals
    // and the sums fit the 32 registers.
    static constexpr std::size_t kGroup = 6;
    static Vec Set1(double v) { return _mm512_set1_pd(v); }
    static Vec Iota() { return _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0); }
    static Vec Load(const double* in) { return _mm512_loadu_pd(in); }
    static void Store(double* out, Vec v) { _mm512_storeu_pd(out, v); }
    static Vec Add(Vec a, Vec b) { return _mm512_add_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm512_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm512_div_pd(a, b); }
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm512_fmadd_pd(a, b, c); }
    static Vec MulSub(Vec a, Vec b, Vec c) { return _mm512_fmsub_pd(a, b, c); }
    static Vec Max(Vec a, Vec b) { return _mm512_max_pd(a, b); }
    static Vec Min(Vec a, Vec b) { return _mm512_min_pd(a, b); }
    static Vec Abs(Vec a) { return _mm512_castsi512_pd(_mm512_and_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(0x7fffffffffffffffLL))); }
    static void StorePcm16(Vec v, unsigned char* out)
    {
        const __m256i whole = _mm512_cvttpd_epi32(v);
        const __m128i pcm = _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pcm);
    }
    static void StorePcm8(Vec v, unsigned char* out)
    {
        const __m256i whole = _mm512_cvttpd_epi32(v);
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
    }
};
}  // namespace kernel_traits
