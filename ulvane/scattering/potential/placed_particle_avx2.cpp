// Compiled with AVX2 and FMA enabled; run only where the processor has it.
#include "ulvane/core/functor/vector_lanes_avx2.h"
#include "ulvane/scattering/potential/placed_particle_lanes.h"

namespace ulvane::scattering::potential {

void placed_particle_values_avx2(const placed_particle& particle, std::size_t n, std::complex<double>* out) {
    placed_particle_lanes<core::functor::vector_math::avx2_lanes>::values(particle, n, reinterpret_cast<double*>(out));
}

}  // namespace ulvane::scattering::potential
