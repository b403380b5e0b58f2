#pragma once

namespace ulvane::scattering::reflectivity {

// The version, name and factory of the reflection/transmission and the specular reflectivity
// calculators, in this order: "reftrans_refl_handler", "reftrans_trans_handler",
// "reftrans_scatvec_handler", "reftrans_wf_handler", "specrefl_dynamic_handler",
// "specrefl_kinematic_handler", "specrefl_parratt_handler", "specrefl_matrix_lr_handler"; then
// the version of the amplitude functors' base, which the wave-field functor writes. Repeating it
// changes nothing.
void register_reflectivity_classes();

}  // namespace ulvane::scattering::reflectivity
