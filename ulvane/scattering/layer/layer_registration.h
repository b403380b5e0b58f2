#pragma once

namespace ulvane::scattering::layer {

// The version, name and factory of the depth profile and the sample classes, in this order:
// "profile_sld0_handler", "multilayer_h", "layerstack_h", "layer_h", "roughness_h"; then the
// versions of their handle types. Repeating it changes nothing.
void register_layer_classes();

}  // namespace ulvane::scattering::layer
