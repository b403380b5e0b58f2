#pragma once

namespace ulvane::scattering::reflectivity {

// The version, name and factory of the specular reflectivity calculators, in this order:
// "specrefl_dynamic_handler", "specrefl_kinematic_handler", "specrefl_parratt_handler",
// "specrefl_matrix_lr_handler". They come right after the reflection/transmission functors.
// Repeating it changes nothing.
void register_reflectivity_classes();

}  // namespace ulvane::scattering::reflectivity
