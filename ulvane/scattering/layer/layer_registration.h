#pragma once

namespace ulvane::scattering::layer {

// The version, name and factory of "layerstack_h" and "layer_h", in this order. They come
// between the multilayer and the roughness classes. Repeating it changes nothing.
void register_layer_classes();

// The versions of layerstack_t and layer_t, in this order, right after that of multilayer_t.
// Repeating it changes nothing.
void register_layer_handle_versions();

}  // namespace ulvane::scattering::layer
