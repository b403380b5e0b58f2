/*
 * Feeds one ordered list of the four form-factor node classes, each paired with its registered
 * name, to the macro that is given register_ff_classes as the function's name.
 */
#include "ulvane/scattering/ff/ff_registration.h"

#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"
#include "ulvane/scattering/ff/shape3d_ff_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_FF_CLASSES(X)                                                                       \
    X(scattering::ff::box_ff_h<core::functor_t<std::complex<double>>>, "box_ff_handler")           \
    X(scattering::ff::sphere_ff_h<core::functor_t<std::complex<double>>>, "sphere_ff_handler")     \
    X(scattering::ff::cylinder_ff_h<core::functor_t<std::complex<double>>>, "cylinder_ff_handler") \
    X(scattering::ff::shape3d_ff_h<core::functor_t<std::complex<double>>>, "shape3d_ff_handler")

// A node class absent from the list is not registered here, so a new one needs its own entry.
ULVANE_CLASS_FAMILY(ulvane::scattering::ff::register_ff_classes, ULVANE_FF_CLASSES, ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_FF_CLASSES
