/*
 * Evaluates a placed particle's potential with the kernel built for the instruction set in use.
 * The kernels share one template and differ in their lanes; the choice is made once and then
 * reused.
 */
#include "ulvane/scattering/potential/placed_particle.h"

#include <cstring>

#include "ulvane/core/functor/vector_lanes_scalar.h"
#include "ulvane/core/functor/vector_math.h"
#include "ulvane/scattering/potential/placed_particle_lanes.h"

namespace ulvane::scattering::potential {

void placed_particle_values_scalar(const placed_particle& particle, std::size_t n, std::complex<double>* out) {
    // The standard lets an array of std::complex<double> be accessed as doubles, real part before
    // imaginary, so n points fill 2n doubles.
    placed_particle_lanes<core::functor::vector_math::scalar_lanes>::values(particle, n,
                                                                            reinterpret_cast<double*>(out));
}

// The instruction set of the element-wise functions, so that both agree on the machine.
void placed_particle_values(const placed_particle& particle, std::size_t n, std::complex<double>* out) {
    using values_t = void (*)(const placed_particle&, std::size_t, std::complex<double>*);
    // Initialised on the first call, thread-safely; later calls go straight through the pointer.
    static const values_t chosen = [] {
        const char* set = core::functor::vector_math::instruction_set();
        if (std::strcmp(set, "avx512f") == 0) return &placed_particle_values_avx512;
        if (std::strcmp(set, "avx2") == 0) return &placed_particle_values_avx2;
        // Any other name falls back to the scalar kernel.
        return &placed_particle_values_scalar;
    }();
    chosen(particle, n, out);
}

}  // namespace ulvane::scattering::potential
