/*
 * Integrates over a half line by mapping it to t in (0, 1], where the 21-point Gauss-Kronrod rule
 * samples the transformed integrand. Once the adaptive loop has finished, its state is judged
 * here: either the extrapolated value or the plain sum becomes the result, and the error code
 * becomes ok and a message.
 */
#include "ulvane/core/integration/integrate_agk_semi_infinite.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace ulvane::core::integration {

void half_line_integrand_t::operator()(std::size_t n, const double* t, double* y) const {
    if (function == nullptr && blocks == nullptr) throw std::bad_function_call();
    // Room for both halves of a bisected interval in one block; n must not exceed it.
    std::array<double, 2 * gk_storage<21>::points> x;
    // t = 1 maps to lower and t = 0.25 to lower + 3; t must not be 0.
    for (std::size_t i = 0; i < n; ++i) x[i] = (1.0 - t[i]) / t[i] + lower;
    if (blocks)
        (*blocks)(n, x.data(), y);
    else
        sample_integrand(*function, n, x.data(), y);
    // The Jacobian 1 / t^2, a factor of 16 at t = 0.25. Dividing twice avoids forming t * t, which
    // can underflow to 0.
    for (std::size_t i = 0; i < n; ++i) y[i] = y[i] / t[i] / t[i];
}

double apply_gk21_rule_semi_infinite(const half_line_integrand_t& g, double a, double b, double& abserr, double& resabs,
                                     double& resasc) {
    return apply_gk_rule<gk_storage<21>>(g, a, b, abserr, resabs, resasc);
}

namespace detail {

namespace {

// Status of a finished half-line integration by its error code.
const char* semi_infinite_message(int error_type) {
    switch (error_type) {
        case 1:
            return messages::iterations_insufficient;
        case 2:
            return messages::roundoff;
        case 3:
            return messages::bad_integrand;
        case 4:
            return messages::extrapolation_roundoff;
        default:
            return messages::divergent;
    }
}

// Which of the extrapolated value and the plain sum to return; false = the extrapolated one.
bool sum_is_better(semi_infinite_state& state, bool& test_divergence) {
    test_divergence = true;
    if (state.err_ext == DBL_MAX) return true;
    if (state.error_type == 0 && state.error_type2 == 0) return false;
    // Only the extrapolation saw roundoff; code 3 becomes 2 after the shift in the caller, so it
    // is reported as roundoff.
    if (state.error_type == 0) state.error_type = 3;
    if (state.res_ext != 0.0 && state.area != 0.0) {
        return state.err_ext / std::fabs(state.res_ext) > state.errsum / std::fabs(state.area);
    }
    if (state.err_ext > state.errsum) return true;
    // A zero area cannot serve as the divisor of the caller's ratio test.
    test_divergence = state.area != 0.0;
    return false;
}

}  // namespace

// Takes state by value, so the corrections made here never reach the caller's copy. On success
// message is left as it was.
double select_semi_infinite_result(semi_infinite_state state, double sum, double& abserr, bool& ok,
                                   std::string& message) {
    // The roundoff found during extrapolation adds the error of the large intervals, which
    // the extrapolated error does not yet cover.
    if (state.error_type2 != 0 && state.err_ext != DBL_MAX) state.err_ext += state.correc;
    bool test_divergence = true;
    double result = state.res_ext;
    abserr = state.err_ext;
    if (sum_is_better(state, test_divergence)) {
        result = sum;
        abserr = state.errsum;
    } else if (test_divergence) {
        // When both values are under 1% of resabs0, cancellation dominates and their ratio says
        // nothing about divergence.
        const bool negligible =
            !state.positive && std::max(std::fabs(state.res_ext), std::fabs(state.area)) < 0.01 * state.resabs0;
        const double ratio = state.res_ext / state.area;
        if (!negligible && (ratio < 0.01 || ratio > 100.0 || state.errsum > std::fabs(state.area))) {
            state.error_type = 6;
        }
    }
    // Closes the gap in the codes: 3 to 6 become 2 to 5, and 5 falls to the default message,
    // divergent.
    if (state.error_type > 2) state.error_type -= 1;
    ok = state.error_type == 0;
    if (!ok) message = semi_infinite_message(state.error_type);
    return result;
}

}  // namespace detail

template double integrate_agk_semi_infinite<1000>(const half_line_integrand_t&, double, double, double, double,
                                                  integration_workspace_t<1000>&, double&, bool&, std::string&);

}  // namespace ulvane::core::integration
