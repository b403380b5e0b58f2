/*
 * Defines register_geometry_classes from two lists, one pairing each implementation class with its
 * registered name and one holding the handle type. A new class needs a line in the first list.
 */
#include "ulvane/scattering/geometry/geometry_registration.h"

#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/geometry/geometry_boolean_h.h"
#include "ulvane/scattering/geometry/geometry_h.h"
#include "ulvane/scattering/geometry/geometry_inverse_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_GEOMETRY_CLASSES(X)                                                                      \
    X(scattering::geometry::geometry_h<scattering::geometry_t>, "geometry_handler")                     \
    X(scattering::geometry::geometry_diff_h<scattering::geometry_t>, "geometry_diff_handler")           \
    X(scattering::geometry::geometry_sum_h<scattering::geometry_t>, "geometry_sum_handler")             \
    X(scattering::geometry::geometry_intersect_h<scattering::geometry_t>, "geometry_intersect_handler") \
    X(scattering::geometry::geometry_inverse_h<scattering::geometry_t>, "geometry_inverse_handler")

// Fully qualified, whereas the class list above starts at `scattering::` and so resolves only
// where that namespace is visible, as it is inside ulvane.
#define ULVANE_GEOMETRY_VERSIONED(Y) Y(ulvane::scattering::geometry_t)

// The lists are passed by macro name and expanded here, so they can be undefined only after this
// line.
ULVANE_CLASS_FAMILY(ulvane::scattering::geometry::register_geometry_classes, ULVANE_GEOMETRY_CLASSES,
                    ULVANE_GEOMETRY_VERSIONED)

#undef ULVANE_GEOMETRY_CLASSES
#undef ULVANE_GEOMETRY_VERSIONED
