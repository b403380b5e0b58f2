// The real weighted integrals over a parameter.
#include "ulvane/core/integration/weighted_integral_h_impl.h"

namespace ulvane::core::integration {

#define ULVANE_WINT_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_AGK_ALL_RULES(ULVANE_WINT_INSTANCE, ULVANE_WINT_F_P_LIMF, "wint_f_p_limf_s")
ULVANE_AGK_ALL_RULES(ULVANE_WINT_INSTANCE, ULVANE_WINT_F_P_LIMP, "wint_f_p_limp_s")
#undef ULVANE_WINT_INSTANCE

}  // namespace ulvane::core::integration
