#pragma once

// The pieces of a potential that the tests build by hand: free parameters and an amorphous
// material of a given SLD, which asks nothing of its source.
#include <complex>
#include <memory>

#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/material_t.h"

namespace potential_test {

inline ulvane::core::parameter_t free_parameter(double value) {
    using ulvane::core::parameter_t;
    return parameter_t(std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>("p", value));
}

inline ulvane::scattering::material_t amorphous(std::complex<double> sld) {
    using ulvane::scattering::material_t;
    using amorphous_h = ulvane::scattering::material::amorphous_material_h<material_t>;
    return material_t::make_from_handler(std::make_unique<amorphous_h>(
        free_parameter(sld.real()), free_parameter(sld.imag()), free_parameter(0.0), false));
}

}  // namespace potential_test
