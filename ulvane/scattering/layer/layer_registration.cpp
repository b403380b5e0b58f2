#include "ulvane/scattering/layer/layer_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/layer/layerstack_h.h"
#include "ulvane/scattering/multilayer/multilayer_h.h"
#include "ulvane/scattering/profile/profile_sld0_h.h"
#include "ulvane/scattering/roughness/roughness_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_LAYER_CLASSES(X)                                                                       \
    X(ulvane::scattering::profile::profile_sld0_h<ulvane::core::functor_t<std::complex<double>>>,     \
      "profile_sld0_handler")                                                                         \
    X(ulvane::scattering::multilayer::multilayer_h<ulvane::scattering::multilayer_t>, "multilayer_h") \
    X(ulvane::scattering::layer::layerstack_h<ulvane::scattering::layerstack_t>, "layerstack_h")      \
    X(ulvane::scattering::layer::layer_h<ulvane::scattering::layer_t>, "layer_h")                     \
    X(ulvane::scattering::roughness::roughness_h<ulvane::scattering::roughness_t>, "roughness_h")

#define ULVANE_LAYER_VERSIONED(Y)       \
    Y(ulvane::scattering::multilayer_t) \
    Y(ulvane::scattering::layerstack_t) Y(ulvane::scattering::layer_t) Y(ulvane::scattering::roughness_t)

ULVANE_CLASS_FAMILY(ulvane::scattering::layer::register_layer_classes, ULVANE_LAYER_CLASSES, ULVANE_LAYER_VERSIONED)

#undef ULVANE_LAYER_VERSIONED
#undef ULVANE_LAYER_CLASSES
