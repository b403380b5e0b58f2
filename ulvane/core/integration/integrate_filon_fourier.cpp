/*
 * Settles what a cycle-by-cycle half-line integration returns: the extrapolated limit or the
 * partial sum, with its error and status. Selection falls back on the partial-sum check, which the
 * cycle loop also calls directly on early exits. The tolerance check runs last, and nothing here
 * turns ok back to true.
 */
#include "ulvane/core/integration/integrate_filon_fourier.h"

#include <cfloat>
#include <cmath>

namespace ulvane::core::integration {

namespace detail {

void refuse_unmet_tolerance(double epsabs, double abserr, bool& ok, std::string& message) {
    // Negating the comparison makes a NaN abserr fail too.
    if (ok && !(abserr <= epsabs)) {
        ok = false;
        message = messages::bad_integrand;
    }
}

double select_filon_fourier_result(filon_fourier_sums sums, bool cycles_ran_out, double epsabs, double& abserr,
                                   bool& ok, std::string& message) {
    // Replaces a kind of 4, so running out of cycles decides the branch below.
    if (cycles_ran_out) sums.kind = 1;
    abserr = sums.last_error;
    bool extrapolated = false;
    // DBL_MAX means that no extrapolation was ever accepted.
    if (sums.extrapolated_error != DBL_MAX) {
        const double xerr = sums.extrapolated_error + 10.0 * sums.largest_cycle_error;
        const double x = sums.extrapolated, s = sums.partial;
        if (sums.kind == 0) {
            extrapolated = true;
            abserr = xerr;
        } else if (x != 0.0 && s != 0.0) {
            // Relative errors decide: 0.01 on x = 2 (0.005) beats 0.019 on s = 1.9 (0.01). abserr
            // stays last_error.
            extrapolated = !(xerr / std::fabs(x) > sums.errors / std::fabs(s));
        } else if (!(xerr > sums.errors)) {
            extrapolated = true;
            abserr = xerr;
            ok = false;
            message = sums.kind > 2 ? messages::bad_integrand : messages::iterations_insufficient;
        }
    }
    // Without a converged exit the value is only the best available: never a success.
    if (cycles_ran_out) {
        ok = false;
        message = messages::iterations_insufficient;
    }
    if (extrapolated) return sums.extrapolated;
    // With ok already false, this keeps the message set above.
    return partial_sum_or_failure(sums, epsabs, abserr, ok, message);
}

double partial_sum_or_failure(const filon_fourier_sums& sums, double epsabs, double& abserr, bool& ok,
                              std::string& message) {
    abserr = sums.last_error;
    const bool meaningful =
        std::isfinite(sums.partial) && (sums.last_error < std::fabs(sums.partial) || sums.last_error <= epsabs);
    if (ok && !meaningful) {
        ok = false;
        message = messages::bad_integrand;
    }
    return sums.partial;
}

}  // namespace detail

// Matches the header's extern template declarations, which leave these instantiations to this one
// place.
#define ULVANE_FILON_FOURIER_DEFINITION(N, kernel, name)      \
    template double integrate_filon_fourier<kernel, N, 1000>( \
        const block_integrand_t&, double, double, integration_workspace_t<1000>&, double&, bool&, std::string&);
ULVANE_FILON_MEMBERS(ULVANE_FILON_FOURIER_DEFINITION)
#undef ULVANE_FILON_FOURIER_DEFINITION

}  // namespace ulvane::core::integration
