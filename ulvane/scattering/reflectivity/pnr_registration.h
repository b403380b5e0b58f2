#pragma once

namespace ulvane::scattering::reflectivity {

// The version, name and factory of the polarised reflectivity calculators, in this order:
// "pnr_specrefl_handler", "pnr_maranville_handler". Registered right after the scalar
// reflectivity classes and before the polarised amplitude functors; repeating it changes nothing.
void register_pnr_classes();

}  // namespace ulvane::scattering::reflectivity
