#include "ulvane/scattering/source/source_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/source/inelastic_source_h.h"
#include "ulvane/scattering/source/source_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_SOURCE_CLASSES(X)                                                            \
    X(ulvane::scattering::source::source_h<ulvane::scattering::source_t>, "source_handler") \
    X(ulvane::scattering::source::inelastic_source_h<ulvane::scattering::source_t>, "inelastic_source_handler")

namespace ulvane::core::serialization {
ULVANE_SOURCE_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::scattering::source {

void register_source_classes() {
    ULVANE_SOURCE_CLASSES(ULVANE_REGISTER_CLASS_ROW)
    core::serialization::register_class_version(core::serialization::type_hash<source_t>(), 0);
}

}  // namespace ulvane::scattering::source

#undef ULVANE_SOURCE_CLASSES
