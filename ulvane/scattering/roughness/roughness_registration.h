#pragma once

namespace ulvane::scattering::roughness {

// The version, name and factory of "roughness_h", right after the layer classes. Repeating it
// changes nothing.
void register_roughness_classes();

// The version of roughness_t, right after those of the layer handles. Repeating it changes
// nothing.
void register_roughness_handle_version();

}  // namespace ulvane::scattering::roughness
