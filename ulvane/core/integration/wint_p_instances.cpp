// The parameter-valued weighted integrals.
#include "ulvane/core/integration/weighted_integral_h_impl.h"

namespace ulvane::core::integration {

#define ULVANE_WINT_INSTANCE(kind, prefix, N) template class kind(N);
// The public header declares these classes extern, so their member definitions are instantiated
// here, once per rule size.
ULVANE_AGK_ALL_RULES(ULVANE_WINT_INSTANCE, ULVANE_WINT_P, "wint_p_s")
#undef ULVANE_WINT_INSTANCE

}  // namespace ulvane::core::integration
