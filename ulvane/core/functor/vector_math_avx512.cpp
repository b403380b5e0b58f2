// Compiled with AVX-512F enabled; run only where the processor has it.
#include <immintrin.h>
#include <sleef.h>

#include "ulvane/core/functor/vector_math_table.h"

namespace ulvane::core::functor::vector_math {

namespace {

struct avx512_lanes {
    static constexpr std::size_t width = 8;
    static __m512d load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, __m512d v) { _mm512_storeu_pd(p, v); }
#define ULVANE_AVX512_FUNCTION(name, sleef, accuracy) \
    static __m512d name(__m512d v) { return Sleef_##sleef##d8_##accuracy##avx512f(v); }
    ULVANE_VECTOR_FUNCTIONS(ULVANE_AVX512_FUNCTION)
#undef ULVANE_AVX512_FUNCTION
    static Sleef___m512d_2 sincos(__m512d v) { return Sleef_sincosd8_u10avx512f(v); }
};

}  // namespace

const function_table avx512_functions = lane_loops<avx512_lanes>::table("avx512f");

}  // namespace ulvane::core::functor::vector_math
