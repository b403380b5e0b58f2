/*
 * Expands the same class list twice, into name rows at namespace scope and inside
 * register_numderiv_classes, so both follow one order.
 */
#include "ulvane/core/derivative/numderiv_registration.h"

#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

namespace ulvane::core::serialization {
ULVANE_NUMDERIV_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}

void ulvane::core::derivative::register_numderiv_classes() { ULVANE_NUMDERIV_CLASSES(ULVANE_REGISTER_CLASS_ROW) }
