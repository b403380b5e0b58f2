// The real convolutions over a parameter point, with a parameter g.
#include "ulvane/core/integration/convol_h_impl.h"

namespace ulvane::core::integration {

#define ULVANE_CONVOL_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_AGK_ALL_RULES(ULVANE_CONVOL_INSTANCE, ULVANE_CONVOL_F_P_P_F, "convol_f_p_p_f_s")
ULVANE_AGK_ALL_RULES(ULVANE_CONVOL_INSTANCE, ULVANE_CONVOL_F_P_P_P, "convol_f_p_p_p_s")
#undef ULVANE_CONVOL_INSTANCE

}  // namespace ulvane::core::integration
