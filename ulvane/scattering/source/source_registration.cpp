/*
 * Builds register_source_classes from a list of the two source implementations with their names
 * and a list holding the source handle.
 */
#include "ulvane/scattering/source/source_registration.h"

#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/source/inelastic_source_h.h"
#include "ulvane/scattering/source/source_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_SOURCE_CLASSES(X)                                                            \
    X(ulvane::scattering::source::source_h<ulvane::scattering::source_t>, "source_handler") \
    X(ulvane::scattering::source::inelastic_source_h<ulvane::scattering::source_t>, "inelastic_source_handler")

#define ULVANE_SOURCE_VERSIONED(Y) Y(ulvane::scattering::source_t)

// Both lists must still be defined here, as the macro receives their names and expands them
// itself.
ULVANE_CLASS_FAMILY(ulvane::scattering::source::register_source_classes, ULVANE_SOURCE_CLASSES, ULVANE_SOURCE_VERSIONED)

#undef ULVANE_SOURCE_CLASSES
#undef ULVANE_SOURCE_VERSIONED
