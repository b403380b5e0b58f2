#include "ulvane/scattering/layer/layer_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/layer/layerstack_h.h"
#include "ulvane/scattering/multilayer/multilayer_h.h"
#include "ulvane/scattering/profile/profile_sld0_h.h"
#include "ulvane/scattering/roughness/roughness_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_LAYER_CLASSES(X)                                                                      \
    X(ulvane::scattering::profile::profile_sld0_h<ulvane::core::functor_t<std::complex<double>>>,     \
      "profile_sld0_handler")                                                                        \
    X(ulvane::scattering::multilayer::multilayer_h<ulvane::scattering::multilayer_t>, "multilayer_h") \
    X(ulvane::scattering::layer::layerstack_h<ulvane::scattering::layerstack_t>, "layerstack_h")     \
    X(ulvane::scattering::layer::layer_h<ulvane::scattering::layer_t>, "layer_h")                    \
    X(ulvane::scattering::roughness::roughness_h<ulvane::scattering::roughness_t>, "roughness_h")

namespace ulvane::core::serialization {
ULVANE_LAYER_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::scattering::layer {

void register_layer_classes() {
    namespace sz = core::serialization;
    ULVANE_LAYER_CLASSES(ULVANE_REGISTER_CLASS_ROW)
    for (const std::size_t hash : {sz::type_hash<multilayer_t>(), sz::type_hash<layerstack_t>(),
                                   sz::type_hash<layer_t>(), sz::type_hash<roughness_t>()})
        sz::register_class_version(hash, 0);
}

}  // namespace ulvane::scattering::layer

#undef ULVANE_LAYER_CLASSES
