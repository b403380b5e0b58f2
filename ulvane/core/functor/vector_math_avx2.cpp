// Compiled with AVX2 and FMA enabled; run only where the processor has both.
#include <immintrin.h>
#include <sleef.h>

#include "ulvane/core/functor/vector_math_table.h"

namespace ulvane::core::functor::vector_math {

namespace {

struct avx2_lanes {
    using vector = __m256d;
    static constexpr std::size_t width = 4;
    static __m256d load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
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

// Internal, as all this file compiles for the set must be (see vector_math_table.h). It runs on
// every processor: integer code, which the compiler writes without the set's instructions.
bool avx2_runs_here() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

}  // namespace

const function_table avx2_functions = lane_loops<avx2_lanes>::table("avx2", &avx2_runs_here);

}  // namespace ulvane::core::functor::vector_math
