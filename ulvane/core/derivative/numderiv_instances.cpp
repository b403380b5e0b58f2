/*
 * Emits the code of the twelve listed classes once, matching the extern declarations in
 * numderivh_h.h.
 */
#include "ulvane/core/derivative/numderivh_h_impl.h"

namespace ulvane::core::derivative {

#define ULVANE_NUMDERIV_INSTANCE(type, name) template class type;
ULVANE_NUMDERIV_CLASSES(ULVANE_NUMDERIV_INSTANCE)
#undef ULVANE_NUMDERIV_INSTANCE

}  // namespace ulvane::core::derivative
