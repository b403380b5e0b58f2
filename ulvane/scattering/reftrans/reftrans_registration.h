#pragma once

namespace ulvane::scattering::reftrans {

// The version, name and factory of the reflection/transmission functors, in this order:
// "reftrans_refl_handler", "reftrans_trans_handler", "reftrans_scatvec_handler",
// "reftrans_wf_handler". They come first among the layered calculators. Repeating it changes
// nothing.
void register_reftrans_classes();

// The version of the amplitude functors' base, which the wave-field functor writes. It comes right
// after the specular reflectivity calculators. Repeating it changes nothing.
void register_reftrans_base_version();

}  // namespace ulvane::scattering::reftrans
