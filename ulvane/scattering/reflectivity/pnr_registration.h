#pragma once

namespace ulvane::scattering::reflectivity {

// The version, name and factory of the polarised calculators, in this order:
// "pnr_specrefl_handler", "pnr_maranville_handler", "polnreftrans_refl_handler",
// "polnreftrans_trans_handler", "polnreftrans_propmat_handler", "polnreftrans_wfnorm_handler",
// "polnreftrans_wavevec_handler"; then the version of the polarised amplitude functors' base,
// which the depth functors write. Registered right after the scalar reflectivity classes;
// repeating it changes nothing.
void register_pnr_classes();

}  // namespace ulvane::scattering::reflectivity
