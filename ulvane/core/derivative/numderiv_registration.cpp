#include "ulvane/core/derivative/numderiv_registration.h"

#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

ULVANE_CLASS_FAMILY(ulvane::core::derivative::register_numderiv_classes, ULVANE_NUMDERIV_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)
