#pragma once

#include <complex>

#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"

namespace ulvane::scattering {
class vertex_t;
}  // namespace ulvane::scattering

namespace ulvane::scattering::ff {
class wave_vector_node_h;
}  // namespace ulvane::scattering::ff

namespace ulvane::scattering::shape::detail {

// exp(−i (qx·x + qy·y + qz·z)) of the position (x, y, z), whose coordinate parameters the node
// shares, so it follows later moves of the position. The node has no registered name: a graph
// that holds it cannot be archived. Fewer than three distinct variables are refused (ulvane_exc).
core::functor_t<std::complex<double>> make_phase_functor(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                         const vertex_t& position);

// The product node form_factor × make_phase_functor(qx, qy, qz, position), form factor first.
core::functor_t<std::complex<double>> place_form_factor(core::functor_t<std::complex<double>> form_factor,
                                                        core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                        const vertex_t& position);

// What place_form_factor combined in `placed`, where it is such a product: the form factor, the
// phase's node and its position, which live as long as the product's node. Nulls for any other
// functor.
struct placed_form_factor_parts {
    const core::functor_t<std::complex<double>>* form_factor = nullptr;
    const ff::wave_vector_node_h* phase = nullptr;
    const vertex_t* position = nullptr;
};
placed_form_factor_parts placed_parts(const core::functor_t<std::complex<double>>& placed);

}  // namespace ulvane::scattering::shape::detail
