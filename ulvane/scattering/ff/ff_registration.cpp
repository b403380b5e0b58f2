#include "ulvane/scattering/ff/ff_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"
#include "ulvane/scattering/ff/shape3d_ff_h.h"

namespace ulvane::scattering::ff {

namespace {

using complex_functor_t = core::functor_t<std::complex<double>>;
using box_ff_handler = box_ff_h<complex_functor_t>;
using sphere_ff_handler = sphere_ff_h<complex_functor_t>;
using cylinder_ff_handler = cylinder_ff_h<complex_functor_t>;
using shape3d_ff_handler = shape3d_ff_h<complex_functor_t>;

}  // namespace

}  // namespace ulvane::scattering::ff

// The registered classes in their registration order, with their names.
#define ULVANE_FF_CLASSES(X)                                              \
    X(ulvane::scattering::ff::box_ff_handler, "box_ff_handler")           \
    X(ulvane::scattering::ff::sphere_ff_handler, "sphere_ff_handler")     \
    X(ulvane::scattering::ff::cylinder_ff_handler, "cylinder_ff_handler") \
    X(ulvane::scattering::ff::shape3d_ff_handler, "shape3d_ff_handler")

namespace ulvane::core::serialization {
ULVANE_FF_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::scattering::ff {

void register_ff_classes() { ULVANE_FF_CLASSES(ULVANE_REGISTER_CLASS_ROW) }

}  // namespace ulvane::scattering::ff

#undef ULVANE_FF_CLASSES
