#pragma once

namespace ulvane::scattering::multilayer {

// The version, name and factory of "multilayer_h", right after the depth profile. Repeating it
// changes nothing.
void register_multilayer_classes();

// The version of multilayer_t, right after the roughness classes. Repeating it changes nothing.
void register_multilayer_handle_version();

}  // namespace ulvane::scattering::multilayer
