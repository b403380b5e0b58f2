/*
 * Keeps the optimizer classes and the handle type as macro lists and passes them to
 * ULVANE_CLASS_FAMILY, once for each of two registration names.
 */
#include "ulvane/core/optimizer/optimizer_registration.h"

#include "ulvane/core/optimizer/lm_optimizer_h.h"
#include "ulvane/core/optimizer/optimizer_t.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The registered classes in their registration order, with their names.
#define ULVANE_OPTIMIZER_CLASSES(X) \
    X(ulvane::core::optimizer::lm_optimizer_h<ulvane::core::optimizer_t>, "lm_optimizer_handler")
// Applies the macro it is given to each handle type, in the same form as the class list.
#define ULVANE_OPTIMIZER_HANDLE(Y) Y(ulvane::core::optimizer_t)

// Each expansion fills one list and passes the empty macro for the other, so the handle type and
// the classes stay under separate names.
ULVANE_CLASS_FAMILY(ulvane::core::optimizer::register_optimizer_handle_version, ULVANE_NO_CLASSES,
                    ULVANE_OPTIMIZER_HANDLE)
ULVANE_CLASS_FAMILY(ulvane::core::optimizer::register_optimizer_classes, ULVANE_OPTIMIZER_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_OPTIMIZER_HANDLE
#undef ULVANE_OPTIMIZER_CLASSES
