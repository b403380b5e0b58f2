/*
 * Registers the complex-valued potential as "potential_handler" by handing a list of this one
 * class, with no versioned types, to the class family macro.
 */
#include "ulvane/scattering/potential/potential_registration.h"

#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/potential/potentialh_h.h"

// The registered classes, with their names.
#define ULVANE_POTENTIAL_CLASSES(X) \
    X(scattering::potential::potentialh_h<core::functor_t<std::complex<double>>>, "potential_handler")

ULVANE_CLASS_FAMILY(ulvane::scattering::potential::register_potential_classes, ULVANE_POTENTIAL_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_POTENTIAL_CLASSES
