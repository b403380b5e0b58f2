// The real convolutions over the whole line.
#include "ulvane/core/integration/convol_h_impl.h"

namespace ulvane::core::integration {

#define ULVANE_CONVOL_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_AGK_ALL_RULES(ULVANE_CONVOL_INSTANCE, ULVANE_CONVOL_INF_F_F_V, "convol_inf_f_f_v_s")
ULVANE_AGK_ALL_RULES(ULVANE_CONVOL_INSTANCE, ULVANE_CONVOL_INF_F_P_P, "convol_inf_f_p_p_s")
#undef ULVANE_CONVOL_INSTANCE

}  // namespace ulvane::core::integration
