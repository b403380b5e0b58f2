// The parameter-valued integrals.
#include "ulvane/core/integration/agk_h_impl.h"

namespace ulvane::core::integration {

// An explicit instantiation needs only the class and the rule size, so the name prefix goes
// unused.
#define ULVANE_AGK_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_AGK_ALL_RULES(ULVANE_AGK_INSTANCE, ULVANE_AGK_P, "agk_p_s")
#undef ULVANE_AGK_INSTANCE

}  // namespace ulvane::core::integration
