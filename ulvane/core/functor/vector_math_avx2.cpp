// Compiled with AVX2 and FMA enabled; run only where the processor has both.
#include <immintrin.h>
#include <sleef.h>

#include "ulvane/core/functor/vector_math_table.h"

namespace ulvane::core::functor::vector_math {

namespace {

struct avx2_lanes {
    static constexpr std::size_t width = 4;
    static __m256d load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
#define ULVANE_AVX2_FUNCTION(name, sleef, accuracy) \
    static __m256d name(__m256d v) { return Sleef_##sleef##d4_##accuracy##avx2(v); }
    ULVANE_VECTOR_FUNCTIONS(ULVANE_AVX2_FUNCTION)
#undef ULVANE_AVX2_FUNCTION
    static Sleef___m256d_2 sincos(__m256d v) { return Sleef_sincosd4_u10avx2(v); }
};

}  // namespace

const function_table avx2_functions = lane_loops<avx2_lanes>::table("avx2");

}  // namespace ulvane::core::functor::vector_math
