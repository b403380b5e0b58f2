#pragma once

namespace ulvane::scattering::shape {

// The version, name and factory of "box_shape_handler", "sphere_shape_handler",
// "cylinder_shape_handler", "pyramid_shape_handler", "shape3d_shape_handler",
// "shape_sum_handler" and "shape_diff_handler", in this order, then the version of shape_t.
// Repeating it changes nothing.
void register_shape_classes();

}  // namespace ulvane::scattering::shape
