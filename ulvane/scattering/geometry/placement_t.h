#pragma once

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/scattering/csg/vector_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ulvane::scattering::geometry {

// Where a mesh goes, read from a position and three angles (degrees) when the mesh is built.
struct placement_t {
    csg::vector_t origin;
    double alpha = 0.0;
    double beta = 0.0;
    double gamma = 0.0;

    // A local point turned by the angles as rotate_by_angles turns it (gamma about x, then
    // beta about y, then alpha about z), then moved by the origin.
    csg::vector_t place_point(const csg::vector_t& p) const;
    // A local direction turned by the angles.
    csg::vector_t place_direction(const csg::vector_t& d) const;
};

// The current values; an empty handle throws object_impl_exc.
placement_t make_placement(const vertex_t& position, const core::parameter_t& alpha, const core::parameter_t& beta,
                           const core::parameter_t& gamma);

}  // namespace ulvane::scattering::geometry
