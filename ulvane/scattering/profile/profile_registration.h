#pragma once

namespace ulvane::scattering::profile {

// The version, name and factory of "profile_sld0_handler", the first of the sample classes.
// Repeating it changes nothing.
void register_profile_classes();

}  // namespace ulvane::scattering::profile
