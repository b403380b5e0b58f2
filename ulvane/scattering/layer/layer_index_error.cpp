/*
 * Supplies the one fixed message for a position outside a layer stack.
 */
#include "ulvane/scattering/layer/layer_index_error.h"

namespace ulvane::scattering::layer {

layer_index_error::layer_index_error() : ulvane_exc("array size exceeds maximal unsigned value") {}

// Constructing the base from the derived object slices it, so handlers must catch ulvane_exc.
void throw_layer_index_error() { throw ulvane_exc(layer_index_error()); }

}  // namespace ulvane::scattering::layer
