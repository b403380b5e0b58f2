// The integrals over a parameter.
#include "ulvane/core/integration/agk_h_impl.h"

namespace ulvane::core::integration {

// The prefix is taken only to fit the row shape X(kind, prefix, N), which the registration rows
// share.
#define ULVANE_AGK_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_AGK_ALL_RULES(ULVANE_AGK_INSTANCE, ULVANE_AGK_F_P_LIMF, "agk_f_p_limf_s")
ULVANE_AGK_ALL_RULES(ULVANE_AGK_INSTANCE, ULVANE_AGK_F_P_LIMP, "agk_f_p_limp_s")
#undef ULVANE_AGK_INSTANCE

}  // namespace ulvane::core::integration
