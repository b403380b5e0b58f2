/*
 * Generates the two registration functions of the layer family from the macro lists below, one for
 * the implementation classes and one for the handle types.
 */
#include "ulvane/scattering/layer/layer_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/layer/layerstack_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_LAYER_CLASSES(X)                                                                  \
    X(ulvane::scattering::layer::layerstack_h<ulvane::scattering::layerstack_t>, "layerstack_h") \
    X(ulvane::scattering::layer::layer_h<ulvane::scattering::layer_t>, "layer_h")

// The stack comes before the layer here as in the class list; the order of entries is the order of
// registration.
#define ULVANE_LAYER_HANDLES(Y) Y(ulvane::scattering::layerstack_t) Y(ulvane::scattering::layer_t)

// Each expansion fills one list and passes an empty one for the other, keeping class and handle
// registration separately callable.
ULVANE_CLASS_FAMILY(ulvane::scattering::layer::register_layer_classes, ULVANE_LAYER_CLASSES, ULVANE_NO_VERSIONED_TYPES)
ULVANE_CLASS_FAMILY(ulvane::scattering::layer::register_layer_handle_versions, ULVANE_NO_CLASSES, ULVANE_LAYER_HANDLES)

#undef ULVANE_LAYER_HANDLES
#undef ULVANE_LAYER_CLASSES
