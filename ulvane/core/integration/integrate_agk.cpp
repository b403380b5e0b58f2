/*
 * Compiles the adaptive Gauss-Kronrod driver once for each listed rule, for block integrands and a
 * workspace of 1000 intervals, matching the extern declarations that keep other translation units
 * from instantiating it.
 */
#include "ulvane/core/integration/integrate_agk.h"

namespace ulvane::core::integration {

#define ULVANE_AGK_DEFINITION(N)                                                                                    \
    template double integrate_agk<gk_storage<N>, 1000>(const block_integrand_t&, double, double, double, double,    \
                                                       std::size_t, integration_workspace_t<1000>&, double&, bool&, \
                                                       std::string&);
ULVANE_GK_RULES(ULVANE_AGK_DEFINITION)
#undef ULVANE_AGK_DEFINITION

}  // namespace ulvane::core::integration
