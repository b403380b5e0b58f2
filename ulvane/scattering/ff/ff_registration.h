#pragma once

namespace ulvane::scattering::ff {

// The version, name and factory of "box_ff_handler", "sphere_ff_handler", "cylinder_ff_handler"
// and "shape3d_ff_handler", in this order. Repeating it changes nothing.
void register_ff_classes();

}  // namespace ulvane::scattering::ff
