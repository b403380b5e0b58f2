#include "ulvane/core/data/data_registration.h"

#include "ulvane/core/data/data_h.h"
#include "ulvane/core/data/datastack_h.h"
#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/optimizer/optimizer_t.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The registered classes in their registration order, with their names.
#define ULVANE_DATA_CLASSES(X)                                                                \
    X(ulvane::core::data::data_h<ulvane::core::data_t>, "data_handler")                       \
    X(ulvane::core::data::text_data_h<ulvane::core::data_t>, "text_data_handler")             \
    X(ulvane::core::data::datastack_h<ulvane::core::datastack_t>, "datastack_handler")

namespace ulvane::core::serialization {
ULVANE_DATA_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::core::data {

void register_data_classes() {
    namespace sz = serialization;
    ULVANE_DATA_CLASSES(ULVANE_REGISTER_CLASS_ROW)
    sz::register_class_version(sz::type_hash<data_t>(), 0);
    sz::register_class_version(sz::type_hash<datastack_t>(), 0);
    sz::register_class_version(sz::type_hash<model_t>(), 0);
    sz::register_class_version(sz::type_hash<cost_t>(), 0);
    sz::register_class_version(sz::type_hash<modelstack_t>(), 0);
    sz::register_class_version(sz::type_hash<optimizer_t>(), 0);
}

}  // namespace ulvane::core::data

#undef ULVANE_DATA_CLASSES
