// Compiled with AVX2 and FMA enabled; run only where the processor has both.
#include "ulvane/core/functor/vector_lanes_avx2.h"
#include "ulvane/core/functor/vector_math_table.h"

namespace ulvane::core::functor::vector_math {

namespace {

// Internal, as all this file compiles for the set must be (see vector_math_table.h). It runs on
// every processor: integer code, which the compiler writes without the set's instructions.
bool avx2_runs_here() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

}  // namespace

const function_table avx2_functions = lane_loops<avx2_lanes>::table("avx2", &avx2_runs_here);

}  // namespace ulvane::core::functor::vector_math
