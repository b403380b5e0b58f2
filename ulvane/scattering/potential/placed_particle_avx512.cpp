// Compiled with AVX-512F enabled; run only where the processor has it.
#include "ulvane/core/functor/vector_lanes_avx512.h"
#include "ulvane/scattering/potential/placed_particle_lanes.h"

namespace ulvane::scattering::potential {

void placed_particle_values_avx512(const placed_particle& particle, std::size_t n, std::complex<double>* out) {
    placed_particle_lanes<core::functor::vector_math::avx512_lanes>::values(particle, n,
                                                                            reinterpret_cast<double*>(out));
}

}  // namespace ulvane::scattering::potential
