/*
 * Defines register_data_classes by handing ULVANE_CLASS_FAMILY two lists: the handler classes with
 * their registered names, and the handles that have only a version. The order of the entries is
 * the order of registration.
 */
#include "ulvane/core/data/data_registration.h"

#include "ulvane/core/data/data_h.h"
#include "ulvane/core/data/datastack_h.h"
#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The registered classes in their registration order, with their names.
#define ULVANE_DATA_CLASSES(X)                                                    \
    X(ulvane::core::data::data_h<ulvane::core::data_t>, "data_handler")           \
    X(ulvane::core::data::text_data_h<ulvane::core::data_t>, "text_data_handler") \
    X(ulvane::core::data::datastack_h<ulvane::core::datastack_t>, "datastack_handler")

#define ULVANE_DATA_VERSIONED(Y) Y(ulvane::core::data_t) Y(ulvane::core::datastack_t)

// The list macros are expanded here, so they can be undefined only after this line.
ULVANE_CLASS_FAMILY(ulvane::core::data::register_data_classes, ULVANE_DATA_CLASSES, ULVANE_DATA_VERSIONED)

#undef ULVANE_DATA_VERSIONED
#undef ULVANE_DATA_CLASSES
