#pragma once

// The vector lanes of AVX2 and FMA for the loops of vector_math_table.h and the block kernels built
// on them: included only by files compiled for the set. The type lives in an anonymous namespace,
// so that every function instantiated over it, compiled with the set's instructions, stays inside
// the file that includes it and no caller elsewhere links to it.
#include <immintrin.h>
#include <sleef.h>

#include <cstddef>

#include "ulvane/core/functor/vector_math.h"

namespace ulvane::core::functor::vector_math {

namespace {

struct avx2_lanes {
    using vector = __m256d;
    static constexpr std::size_t width = 4;
    static __m256d load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
    // The values at p, p + stride, ... (stride > 0).
    static __m256d load_strided(const double* p, std::size_t stride) {
        return _mm256_set_pd(p[3 * stride], p[2 * stride], p[stride], p[0]);
    }
    // re[k] + i im[k] into the complex numbers at p, p + 1, ...
    static void store_complex(double* p, __m256d re, __m256d im) {
        const __m256d low = _mm256_unpacklo_pd(re, im), high = _mm256_unpackhi_pd(re, im);
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(low, high, 0x20));
        _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(low, high, 0x31));
    }
    static __m256d broadcast(double v) { return _mm256_set1_pd(v); }
    static __m256d abs(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
    static __m256d less(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static bool any(__m256d m) { return _mm256_movemask_pd(m) != 0; }
    static bool all(__m256d m) { return _mm256_movemask_pd(m) == 0xf; }
    static __m256d select(__m256d m, __m256d a, __m256d b) { return _mm256_blendv_pd(b, a, m); }
#define ULVANE_AVX2_FUNCTION(name, sleef, accuracy) \
    static __m256d name(__m256d v) { return Sleef_##sleef##d4_##accuracy##avx2(v); }
    ULVANE_VECTOR_FUNCTIONS(ULVANE_AVX2_FUNCTION)
#undef ULVANE_AVX2_FUNCTION
    static Sleef___m256d_2 sincos(__m256d v) { return Sleef_sincosd4_u10avx2(v); }
    // SLEEF's deterministic variants.
    static __m256d lanewise_sin(__m256d v) { return Sleef_finz_sind4_u10avx2(v); }
    static __m256d lanewise_cos(__m256d v) { return Sleef_finz_cosd4_u10avx2(v); }
    static __m256d lanewise_tan(__m256d v) { return Sleef_finz_tand4_u10avx2(v); }
    static Sleef___m256d_2 lanewise_sincos(__m256d v) { return Sleef_finz_sincosd4_u10avx2(v); }
};

}  // namespace

}  // namespace ulvane::core::functor::vector_math
