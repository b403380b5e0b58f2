#pragma once

namespace ulvane::scattering::geometry {

// The version, name and factory of "geometry_handler", "geometry_diff_handler",
// "geometry_sum_handler", "geometry_intersect_handler" and "geometry_inverse_handler", in this
// order, then the version of geometry_t. Repeating it changes nothing.
void register_geometry_classes();

}  // namespace ulvane::scattering::geometry
