// Compiled with AVX-512F enabled; run only where the processor has it.
#include "ulvane/core/functor/vector_lanes_avx512.h"
#include "ulvane/core/functor/vector_math_table.h"

namespace ulvane::core::functor::vector_math {

namespace {

// Internal, as all this file compiles for the set must be (see vector_math_table.h). It runs on
// every processor: integer code, which the compiler writes without the set's instructions.
bool avx512_runs_here() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}

}  // namespace

const function_table avx512_functions = lane_loops<avx512_lanes>::table("avx512f", &avx512_runs_here);

}  // namespace ulvane::core::functor::vector_math
