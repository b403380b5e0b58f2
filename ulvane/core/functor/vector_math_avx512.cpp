// Compiled with AVX-512F enabled; run only where the processor has it.
#include <immintrin.h>
#include <sleef.h>

#include "ulvane/core/functor/vector_math_table.h"

namespace ulvane::core::functor::vector_math {

namespace {

struct avx512_lanes {
    using vector = __m512d;
    static constexpr std::size_t width = 8;
    static __m512d load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, __m512d v) { _mm512_storeu_pd(p, v); }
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

// Internal, as all this file compiles for the set must be (see vector_math_table.h). It runs on
// every processor: integer code, which the compiler writes without the set's instructions.
bool avx512_runs_here() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}

}  // namespace

const function_table avx512_functions = lane_loops<avx512_lanes>::table("avx512f", &avx512_runs_here);

}  // namespace ulvane::core::functor::vector_math
