/*
 * Takes the numbers out of a position and three angles once, then applies them to points and
 * directions.
 */
#include "ulvane/scattering/geometry/placement_t.h"

#include "ulvane/scattering/csg/rotation.h"

namespace ulvane::scattering::geometry {

// Turning comes before moving: the local origin therefore lands on `origin` whatever the angles
// are. In the other order the offset itself would be turned.
csg::vector_t placement_t::place_point(const csg::vector_t& p) const { return place_direction(p) + origin; }

csg::vector_t placement_t::place_direction(const csg::vector_t& d) const {
    return csg::rotate_by_angles(d, alpha, beta, gamma);
}

placement_t make_placement(const vertex_t& position, const core::parameter_t& alpha, const core::parameter_t& beta,
                           const core::parameter_t& gamma) {
    return {{core::operand_value(position.x), core::operand_value(position.y), core::operand_value(position.z)},
            core::operand_value(alpha),
            core::operand_value(beta),
            core::operand_value(gamma)};
}

}  // namespace ulvane::scattering::geometry
