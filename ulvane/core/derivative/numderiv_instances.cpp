#include "ulvane/core/derivative/numderivh_h_impl.h"
#include "ulvane/core/serialization/handlers.h"

namespace ulvane::core::derivative {

#define ULVANE_NUMDERIV_INSTANCE(type, name) template class type;
ULVANE_NUMDERIV_CLASSES(ULVANE_NUMDERIV_INSTANCE)
#undef ULVANE_NUMDERIV_INSTANCE

}  // namespace ulvane::core::derivative

namespace ulvane::core::serialization {
ULVANE_NUMDERIV_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}

void ulvane::core::derivative::register_numderiv_classes() { ULVANE_NUMDERIV_CLASSES(ULVANE_REGISTER_CLASS_ROW) }
