/*
 * Builds two registration functions, one for the roughness class under its archive name and one
 * for the version of its handle type.
 */
#include "ulvane/scattering/roughness/roughness_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/roughness/roughness_h.h"

// The registered class with its name.
#define ULVANE_ROUGHNESS_CLASSES(X) \
    X(ulvane::scattering::roughness::roughness_h<ulvane::scattering::roughness_t>, "roughness_h")
#define ULVANE_ROUGHNESS_HANDLE(Y) Y(ulvane::scattering::roughness_t)

// They stay separate because the class follows the layer classes while the handle version follows
// the layer handles.
ULVANE_CLASS_FAMILY(ulvane::scattering::roughness::register_roughness_classes, ULVANE_ROUGHNESS_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)
ULVANE_CLASS_FAMILY(ulvane::scattering::roughness::register_roughness_handle_version, ULVANE_NO_CLASSES,
                    ULVANE_ROUGHNESS_HANDLE)

#undef ULVANE_ROUGHNESS_HANDLE
#undef ULVANE_ROUGHNESS_CLASSES
