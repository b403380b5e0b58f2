#pragma once

// The vector lanes of AVX-512F for the loops of vector_math_table.h and the block kernels built
// on them: included only by files compiled for the set. The type lives in an anonymous namespace,
// so that every function instantiated over it, compiled with the set's instructions, stays inside
// the file that includes it and no caller elsewhere links to it.
#include <immintrin.h>
#include <sleef.h>

#include <cstddef>

#include "ulvane/core/functor/vector_math.h"

namespace ulvane::core::functor::vector_math {

namespace {

struct avx512_lanes {
    using vector = __m512d;
    static constexpr std::size_t width = 8;
    static __m512d load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, __m512d v) { _mm512_storeu_pd(p, v); }
    // The values at p, p + stride, ... (stride > 0).
    static __m512d load_strided(const double* p, std::size_t stride) {
        return _mm512_set_pd(p[7 * stride], p[6 * stride], p[5 * stride], p[4 * stride], p[3 * stride], p[2 * stride],
                             p[stride], p[0]);
    }
    // re[k] + i im[k] into the complex numbers at p, p + 1, ...
    static void store_complex(double* p, __m512d re, __m512d im) {
        _mm512_storeu_pd(p, _mm512_permutex2var_pd(re, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), im));
        _mm512_storeu_pd(p + 8, _mm512_permutex2var_pd(re, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), im));
    }
    static __m512d broadcast(double v) { return _mm512_set1_pd(v); }
    static __m512d abs(__m512d v) { return _mm512_abs_pd(v); }
    static __mmask8 less(__m512d a, __m512d b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    static bool any(__mmask8 m) { return m != 0; }
    static bool all(__mmask8 m) { return m == 0xff; }
    static __m512d select(__mmask8 m, __m512d a, __m512d b) { return _mm512_mask_blend_pd(m, b, a); }
#define ULVANE_AVX512_FUNCTION(name, sleef, accuracy) \
    static __m512d name(__m512d v) { return Sleef_##sleef##d8_##accuracy##avx512f(v); }
    ULVANE_VECTOR_FUNCTIONS(ULVANE_AVX512_FUNCTION)
#undef ULVANE_AVX512_FUNCTION
    static Sleef___m512d_2 sincos(__m512d v) { return Sleef_sincosd8_u10avx512f(v); }
    // SLEEF's deterministic variants.
    static __m512d lanewise_sin(__m512d v) { return Sleef_finz_sind8_u10avx512f(v); }
    static __m512d lanewise_cos(__m512d v) { return Sleef_finz_cosd8_u10avx512f(v); }
    static __m512d lanewise_tan(__m512d v) { return Sleef_finz_tand8_u10avx512f(v); }
    static Sleef___m512d_2 lanewise_sincos(__m512d v) { return Sleef_finz_sincosd8_u10avx512f(v); }
};

}  // namespace

}  // namespace ulvane::core::functor::vector_math
