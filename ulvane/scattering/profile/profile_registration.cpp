/*
 * Defines `register_profile_classes` through a macro that takes the class list, itself a macro
 * pairing each handler type with its registry name; another profile class would be a further X
 * row.
 */
#include "ulvane/scattering/profile/profile_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/profile/profile_sld0_h.h"

// The registered class with its name.
#define ULVANE_PROFILE_CLASSES(X)                                                                 \
    X(ulvane::scattering::profile::profile_sld0_h<ulvane::core::functor_t<std::complex<double>>>, \
      "profile_sld0_handler")

ULVANE_CLASS_FAMILY(ulvane::scattering::profile::register_profile_classes, ULVANE_PROFILE_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_PROFILE_CLASSES
