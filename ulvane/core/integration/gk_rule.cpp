/*
 * Compiles apply_gk_rule once for each listed rule, for pointwise and block integrands, and holds
 * the error rescaling that gk_estimate applies last.
 */
#include "ulvane/core/integration/gk_rule.h"

#include <algorithm>
#include <cmath>

namespace ulvane::core::integration {

double rescale_gk_error(double err, double resabs, double resasc) {
    err = std::fabs(err);
    if (resasc != 0.0 && err != 0.0) {
        // The power 1.5 shrinks small errors and the cap stops at resasc: with resasc 1, err 1e-6
        // becomes 2e-4^1.5, about 2.8e-6, while err 0.005 or more becomes 1, which
        // errors_informative later recognises by equality.
        const double scale = std::pow(200.0 * err / resasc, 1.5);
        err = scale < 1.0 ? resasc * scale : resasc;
    }
    // Below the smallest normal number over 50 epsilon the roundoff floor would underflow.
    if (resabs > 2.0041683600089728e-294) err = std::max(1.1102230246251565e-14 * resabs, err);
    return err;
}

#define ULVANE_GK_RULE_DEFINITION(N)                                                                            \
    template double apply_gk_rule<gk_storage<N>>(const std::function<double(double)>&, double, double, double&, \
                                                 double&, double&);                                             \
    template double apply_gk_rule<gk_storage<N>>(const block_integrand_t&, double, double, double&, double&, double&);
ULVANE_GK_RULES(ULVANE_GK_RULE_DEFINITION)
#undef ULVANE_GK_RULE_DEFINITION

}  // namespace ulvane::core::integration
