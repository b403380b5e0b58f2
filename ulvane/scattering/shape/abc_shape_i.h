#pragma once

#include <complex>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/scattering/csg/csg_fwd.h"

namespace ulvane::scattering {
class vertex_t;
}  // namespace ulvane::scattering

namespace ulvane::scattering::shape {

// A particle: its size parameters, scattering widths, position and display settings. Shapes
// cache nothing: every call builds a new mesh or new functor nodes over the shape's parameters,
// shared, so that a later change of a parameter reaches them.
class abc_shape_i : public core::entities::constrained_entity_i {
public:
    abc_shape_i* clone() const override = 0;

    // The display mesh at the current parameter values, placed at the position.
    virtual csg::csg_t build_geometry() const = 0;
    // F(q)·exp(−i q·r): the form factor at the origin times the phase of the position r, a
    // new functor of qx, qy, qz. Fewer than three distinct variables are refused (ulvane_exc).
    virtual core::functor_t<std::complex<double>> build_form_factor(core::variable_t qx, core::variable_t qy,
                                                                    core::variable_t qz) const = 0;
    virtual vertex_t& get_position() = 0;
    const vertex_t& get_position() const { return const_cast<abc_shape_i*>(this)->get_position(); }
};

}  // namespace ulvane::scattering::shape
