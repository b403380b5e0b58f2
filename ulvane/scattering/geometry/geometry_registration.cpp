#include "ulvane/scattering/geometry/geometry_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/geometry/geometry_boolean_h.h"
#include "ulvane/scattering/geometry/geometry_h.h"
#include "ulvane/scattering/geometry/geometry_inverse_h.h"

namespace ulvane::scattering::geometry {

namespace {

using geometry_handler = geometry_h<geometry_t>;
using geometry_diff_handler = geometry_diff_h<geometry_t>;
using geometry_sum_handler = geometry_sum_h<geometry_t>;
using geometry_intersect_handler = geometry_intersect_h<geometry_t>;
using geometry_inverse_handler = geometry_inverse_h<geometry_t>;

}  // namespace

}  // namespace ulvane::scattering::geometry

// The registered classes in their registration order, with their names.
#define ULVANE_GEOMETRY_CLASSES(X)                                                         \
    X(ulvane::scattering::geometry::geometry_handler, "geometry_handler")                     \
    X(ulvane::scattering::geometry::geometry_diff_handler, "geometry_diff_handler")           \
    X(ulvane::scattering::geometry::geometry_sum_handler, "geometry_sum_handler")             \
    X(ulvane::scattering::geometry::geometry_intersect_handler, "geometry_intersect_handler") \
    X(ulvane::scattering::geometry::geometry_inverse_handler, "geometry_inverse_handler")

namespace ulvane::core::serialization {
ULVANE_GEOMETRY_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::scattering::geometry {

void register_geometry_classes() {
    ULVANE_GEOMETRY_CLASSES(ULVANE_REGISTER_CLASS_ROW)
    core::serialization::register_class_version(core::serialization::type_hash<geometry_t>(), 0);
}

}  // namespace ulvane::scattering::geometry

#undef ULVANE_GEOMETRY_CLASSES
