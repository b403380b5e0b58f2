// Compiled with AVX2 and FMA enabled; run only where the processor has both.
#include "ulvane/core/functor/vector_lanes_avx2.h"
#include "ulvane/core/functor/vector_math_table.h"
#include "ulvane/scattering/ff/box_ff_lanes.h"

namespace ulvane::scattering::ff {

void box_ff_block_avx2(std::size_t n, const double* const (&q)[3], const double (&box)[6], double* out) {
    namespace vm = core::functor::vector_math;
    box_ff_lanes<vm::lane_functions<vm::avx2_lanes>>::block(n, q, box, out);
}

}  // namespace ulvane::scattering::ff
