/*
 * Builds register_shape_classes from two macro lists, one of implementation classes with their
 * names and one of types that only need a version. Adding a shape class takes its header and one
 * more X line.
 */
#include "ulvane/scattering/shape/shape_registration.h"

#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/shape/combined_shape_h.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/shape/pyramid_shape_h.h"
#include "ulvane/scattering/shape/shape3d_shape_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_SHAPE_CLASSES(X)                                                           \
    X(scattering::shape::box_shape_h<scattering::shape_t>, "box_shape_handler")           \
    X(scattering::shape::sphere_shape_h<scattering::shape_t>, "sphere_shape_handler")     \
    X(scattering::shape::cylinder_shape_h<scattering::shape_t>, "cylinder_shape_handler") \
    X(scattering::shape::pyramid_shape_h<scattering::shape_t>, "pyramid_shape_handler")   \
    X(scattering::shape::shape3d_shape_h<scattering::shape_t>, "shape3d_shape_handler")   \
    X(scattering::shape::shape_sum_h<scattering::shape_t>, "shape_sum_handler")           \
    X(scattering::shape::shape_diff_h<scattering::shape_t>, "shape_diff_handler")

// The handle is kept out of the class list because it is recorded through save_shape_t and
// load_shape_t, not created by a registered name.
#define ULVANE_SHAPE_VERSIONED(Y) Y(ulvane::scattering::shape_t)

// The lists are handed over by name and expanded inside this macro, so they can be undefined only
// after it.
ULVANE_CLASS_FAMILY(ulvane::scattering::shape::register_shape_classes, ULVANE_SHAPE_CLASSES, ULVANE_SHAPE_VERSIONED)

#undef ULVANE_SHAPE_CLASSES
#undef ULVANE_SHAPE_VERSIONED
