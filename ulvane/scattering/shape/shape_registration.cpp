#include "ulvane/scattering/shape/shape_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/shape/combined_shape_h.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/shape/pyramid_shape_h.h"
#include "ulvane/scattering/shape/shape3d_shape_h.h"

namespace ulvane::scattering::shape {

namespace {

using box_shape_handler = box_shape_h<shape_t>;
using sphere_shape_handler = sphere_shape_h<shape_t>;
using cylinder_shape_handler = cylinder_shape_h<shape_t>;
using pyramid_shape_handler = pyramid_shape_h<shape_t>;
using shape3d_shape_handler = shape3d_shape_h<shape_t>;
using shape_sum_handler = shape_sum_h<shape_t>;
using shape_diff_handler = shape_diff_h<shape_t>;

}  // namespace

}  // namespace ulvane::scattering::shape

// The registered classes in their registration order, with their names.
#define ULVANE_SHAPE_CLASSES(X)                                                    \
    X(ulvane::scattering::shape::box_shape_handler, "box_shape_handler")           \
    X(ulvane::scattering::shape::sphere_shape_handler, "sphere_shape_handler")     \
    X(ulvane::scattering::shape::cylinder_shape_handler, "cylinder_shape_handler") \
    X(ulvane::scattering::shape::pyramid_shape_handler, "pyramid_shape_handler")   \
    X(ulvane::scattering::shape::shape3d_shape_handler, "shape3d_shape_handler")   \
    X(ulvane::scattering::shape::shape_sum_handler, "shape_sum_handler")           \
    X(ulvane::scattering::shape::shape_diff_handler, "shape_diff_handler")

namespace ulvane::core::serialization {
ULVANE_SHAPE_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::scattering::shape {

void register_shape_classes() {
    ULVANE_SHAPE_CLASSES(ULVANE_REGISTER_CLASS_ROW)
    core::serialization::register_class_version(core::serialization::type_hash<shape_t>(), 0);
}

}  // namespace ulvane::scattering::shape

#undef ULVANE_SHAPE_CLASSES
