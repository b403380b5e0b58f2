/*
 * Defines register_pnr_classes from one X-macro list, which pairs each of the two polarised
 * calculators, instantiated for functor_t<double>, with its handler name.
 */
#include "ulvane/scattering/reflectivity/pnr_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/reflectivity/pnr_maranville_h.h"
#include "ulvane/scattering/reflectivity/pnr_specrefl_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_PNR_CLASSES(X)                                                                                    \
    X(ulvane::scattering::reflectivity::pnr_specrefl_h<ulvane::core::functor_t<double>>, "pnr_specrefl_handler") \
    X(ulvane::scattering::reflectivity::pnr_maranville_h<ulvane::core::functor_t<double>>, "pnr_maranville_handler")

// The list is passed by name, so it must stay defined up to here and can be dropped afterwards.
ULVANE_CLASS_FAMILY(ulvane::scattering::reflectivity::register_pnr_classes, ULVANE_PNR_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_PNR_CLASSES
