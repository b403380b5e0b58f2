// The integrals over a variable.
#include "ulvane/core/integration/agk_h_impl.h"

namespace ulvane::core::integration {

// Real integrands get all six rule sizes for either kind of limit; the complex one has N = 15
// alone, hence its single row.
#define ULVANE_AGK_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_AGK_ALL_RULES(ULVANE_AGK_INSTANCE, ULVANE_AGK_F_V_LIMF, "agk_f_v_limf_s")
ULVANE_AGK_ALL_RULES(ULVANE_AGK_INSTANCE, ULVANE_AGK_F_V_LIMP, "agk_f_v_limp_s")
ULVANE_AGK_INSTANCE(ULVANE_AGK_CF_V_LIMP, "agk_cf_v_limp_s", 15)
#undef ULVANE_AGK_INSTANCE

}  // namespace ulvane::core::integration
