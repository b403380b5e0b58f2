// The weighted integrals over a variable, real and complex.
#include "ulvane/core/integration/weighted_integral_h_impl.h"

namespace ulvane::core::integration {

#define ULVANE_WINT_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_AGK_ALL_RULES(ULVANE_WINT_INSTANCE, ULVANE_WINT_F_V_LIMF, "wint_f_v_limf_s")
ULVANE_AGK_ALL_RULES(ULVANE_WINT_INSTANCE, ULVANE_WINT_F_V_LIMP, "wint_f_v_limp_s")
ULVANE_WINT_INSTANCE(ULVANE_WINT_CF_V_LIMF, "wint_cf_v_limf_s", 15)
ULVANE_WINT_INSTANCE(ULVANE_WINT_CF_V_LIMP, "wint_cf_v_limp_s", 15)
#undef ULVANE_WINT_INSTANCE

}  // namespace ulvane::core::integration
