// The complex convolutions.
#include "ulvane/core/integration/convol_h_impl.h"

namespace ulvane::core::integration {

template class ULVANE_CONVOL_CF_CF_V_P(15);
template class ULVANE_CONVOL_INF_CF_CF_V(15);

}  // namespace ulvane::core::integration
