// The convolutions that are parameter expressions.
#include "ulvane/core/integration/convol_h_impl.h"

namespace ulvane::core::integration {

#define ULVANE_CONVOL_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_AGK_ALL_RULES(ULVANE_CONVOL_INSTANCE, ULVANE_CONVOL_P, "convol_p_s")
ULVANE_AGK_ALL_RULES(ULVANE_CONVOL_INSTANCE, ULVANE_CONVOL_INF_P, "convol_inf_p_s")
#undef ULVANE_CONVOL_INSTANCE

}  // namespace ulvane::core::integration
