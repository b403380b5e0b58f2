#pragma once

namespace ulvane::scattering::potential {

// The version, name and factory of "potential_handler". Repeating it changes nothing.
void register_potential_classes();

}  // namespace ulvane::scattering::potential
