#pragma once

namespace ulvane::scattering::reftrans {

// The version, name and factory of the polarised amplitude functors, in this order:
// "polnreftrans_refl_handler", "polnreftrans_trans_handler", "polnreftrans_propmat_handler",
// "polnreftrans_wfnorm_handler", "polnreftrans_wavevec_handler"; then the version of their
// base, which the depth functors write. Registered right after the polarised reflectivity
// calculators; repeating it changes nothing.
void register_polnreftrans_classes();

}  // namespace ulvane::scattering::reftrans
