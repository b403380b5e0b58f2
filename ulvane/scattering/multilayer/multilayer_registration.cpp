/*
 * Expands the class list and the handle list into two registration functions.
 */
#include "ulvane/scattering/multilayer/multilayer_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/multilayer/multilayer_h.h"

// The registered class with its name.
#define ULVANE_MULTILAYER_CLASSES(X) \
    X(ulvane::scattering::multilayer::multilayer_h<ulvane::scattering::multilayer_t>, "multilayer_h")
#define ULVANE_MULTILAYER_HANDLE(Y) Y(ulvane::scattering::multilayer_t)

// Each function passes an empty list for the half it does not register. They stay separate because
// the class and the handle's version take different places in the registration order.
ULVANE_CLASS_FAMILY(ulvane::scattering::multilayer::register_multilayer_classes, ULVANE_MULTILAYER_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)
ULVANE_CLASS_FAMILY(ulvane::scattering::multilayer::register_multilayer_handle_version, ULVANE_NO_CLASSES,
                    ULVANE_MULTILAYER_HANDLE)

#undef ULVANE_MULTILAYER_HANDLE
#undef ULVANE_MULTILAYER_CLASSES
