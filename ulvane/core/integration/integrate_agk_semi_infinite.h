#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include "ulvane/core/integration/extrapolation_table_t.h"
#include "ulvane/core/integration/integrate_agk.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/core/integration/integration_workspace_t.h"

namespace ulvane::core::integration {

// The integrand of a half-line integral over [lower, infinity), sampled at t in (0, 1] as
// f(lower + (1 - t)/t) / t^2: f the block integrand `blocks` when it is set, else the point
// integrand `function`; the caller keeps it alive. std::bad_function_call without either.
struct half_line_integrand_t {
    const std::function<double(double)>* function = nullptr;
    double lower = 0.0;
    const block_integrand_t* blocks = nullptr;

    // The transformed values at t[0, n), n at most both halves of the 21-point rule.
    void operator()(std::size_t n, const double* t, double* y) const;
};

// The 21-point rule on [a, b] within (0, 1] applied to f(lower + (1 - t)/t) / t^2.
double apply_gk21_rule_semi_infinite(const half_line_integrand_t& g, double a, double b, double& abserr, double& resabs,
                                     double& resasc);

namespace detail {

// Working values of one half-line integration that decide its outcome.
struct semi_infinite_state {
    double resabs0 = 0.0;
    double area = 0.0;
    double errsum = 0.0;
    double res_ext = 0.0;
    double err_ext = DBL_MAX;
    double correc = 0.0;
    int error_type = 0;
    int error_type2 = 0;
    bool positive = false;
};

// QUADPACK's choice between the extrapolated value and the plain sum of the intervals, with
// the status it leaves; sum is the sum of the interval results.
double select_semi_infinite_result(semi_infinite_state state, double sum, double& abserr, bool& ok,
                                   std::string& message);

// Moves m_nrmax and m_maxerr down the order list to the first interval below the deepest
// level, within the positions still kept in order; answers whether one was found.
template <std::size_t Capacity>
bool select_large_interval(integration_workspace_t<Capacity>& workspace) {
    const std::size_t last = workspace.m_size - 1;
    const std::size_t bound = last <= Capacity / 2 + 1 ? last : Capacity + 1 - last;
    for (std::size_t k = workspace.m_nrmax; k <= bound; ++k) {
        workspace.m_maxerr = workspace.m_order[workspace.m_nrmax];
        if (workspace.m_level[workspace.m_maxerr] < workspace.m_maximum_level) return true;
        workspace.m_nrmax += 1;
    }
    return false;
}

// The bisection loop of one half-line integration, QUADPACK's QAGS scheme: large intervals
// are bisected first, then the sequence of interval sums is extrapolated.
template <std::size_t Capacity>
class semi_infinite_run {
public:
    semi_infinite_run(const half_line_integrand_t& g, double epsabs, double epsrel,
                      integration_workspace_t<Capacity>& workspace, const semi_infinite_state& start)
        : m_g(g), m_epsabs(epsabs), m_epsrel(epsrel), m_workspace(workspace), m_state(start) {
        m_table.append(start.area);
    }

    // Bisects the interval of largest error and updates the sums and the signs of roundoff;
    // true when the summed error then meets the tolerance.
    bool bisect() {
        const auto halves = [this](double x, double m, double y) {
            return apply_gk_rule_to_halves<gk_storage<21>>(m_g, x, m, y);
        };
        m_last = bisect_worst(m_workspace, halves);
        m_iteration += 1;
        m_state.errsum = (m_state.errsum + m_last.error12()) - m_last.error;
        m_state.area = (m_state.area + m_last.area12()) - m_last.result;
        m_tolerance = std::max(m_epsabs, m_epsrel * std::fabs(m_state.area));
        if (m_last.errors_informative()) {
            if (m_last.estimate_stable()) (m_extrapolate ? m_rt2 : m_rt1) += 1;
            if (m_iteration > 10 && m_last.error12() > m_last.error) m_rt3 += 1;
        }
        if (m_rt1 + m_rt2 >= 10 || m_rt3 >= 20) m_state.error_type = 2;
        if (m_rt2 >= 5) m_state.error_type2 = 1;
        if (m_last.too_small()) m_state.error_type = 4;
        append_bisection(m_workspace, m_last);
        return m_state.errsum <= m_tolerance;
    }

    // After a bisection that missed the tolerance: picks what is bisected next, extrapolating
    // when only small intervals are left; true when the integration ends.
    bool finished() {
        if (m_state.error_type != 0) return true;
        if (m_iteration >= Capacity - 1) {
            m_state.error_type = 1;
            return true;
        }
        if (m_iteration == 2) {
            m_table.append(m_state.area);
            m_error_over_large_intervals = m_state.errsum;
            m_ertest = m_tolerance;
            return false;
        }
        if (m_disallow_extrapolation) return false;
        m_error_over_large_intervals -= m_last.error;
        if (m_last.level + 1 < m_workspace.m_maximum_level) m_error_over_large_intervals += m_last.error12();
        if (!m_extrapolate) {
            if (m_workspace.m_level[m_workspace.m_maxerr] < m_workspace.m_maximum_level) return false;
            m_extrapolate = true;
            m_workspace.m_nrmax = 1;
        }
        if (m_state.error_type2 == 0 && m_error_over_large_intervals > m_ertest && select_large_interval(m_workspace)) {
            return false;
        }
        return extrapolated_to_the_end();
    }

    const semi_infinite_state& state() const { return m_state; }

private:
    // Extrapolates the interval sums, then returns to the interval of largest error.
    bool extrapolated_to_the_end() {
        m_table.append(m_state.area);
        double reseps = 0.0, abseps = 0.0;
        extrapolate_epsilon(m_table, reseps, abseps);
        m_ktmin += 1;
        if (m_ktmin > 5 && m_state.err_ext < 0.001 * m_state.errsum) m_state.error_type = 5;
        if (abseps < m_state.err_ext) {
            m_ktmin = 0;
            m_state.err_ext = abseps;
            m_state.res_ext = reseps;
            m_state.correc = m_error_over_large_intervals;
            m_ertest = std::max(m_epsabs, m_epsrel * std::fabs(reseps));
            if (m_state.err_ext <= m_ertest) return true;
        }
        if (m_table.n == 1) m_disallow_extrapolation = true;
        if (m_state.error_type == 5) return true;
        m_workspace.m_nrmax = 0;
        m_workspace.m_maxerr = m_workspace.m_order[0];
        m_extrapolate = false;
        m_error_over_large_intervals = m_state.errsum;
        return false;
    }

    const half_line_integrand_t& m_g;
    const double m_epsabs;
    const double m_epsrel;
    integration_workspace_t<Capacity>& m_workspace;
    semi_infinite_state m_state;
    extrapolation_table_t m_table;
    bisection_t m_last;
    double m_tolerance = 0.0;
    double m_ertest = 0.0;
    double m_error_over_large_intervals = 0.0;
    std::size_t m_iteration = 1;
    int m_rt1 = 0, m_rt2 = 0, m_rt3 = 0, m_ktmin = 0;
    bool m_extrapolate = false;
    bool m_disallow_extrapolation = false;
};

// The steps of integrate_agk_semi_infinite below, before its estimate is checked for being finite.
template <std::size_t Capacity>
double run_semi_infinite(const half_line_integrand_t& g, double a, double b, double epsabs, double epsrel,
                         integration_workspace_t<Capacity>& workspace, double& abserr, bool& ok, std::string& message) {
    ok = true;
    abserr = 0.0;
    workspace.reset_range(a, b);
    if (epsabs <= 0.0 && epsrel < 1.1102230246251565e-14) {
        ok = false;
        message = messages::tolerance_unreachable;
        return 0.0;
    }

    semi_infinite_state state;
    double abserr0 = 0.0, resasc0 = 0.0;
    const double result0 = apply_gk21_rule_semi_infinite(g, a, b, abserr0, state.resabs0, resasc0);
    workspace.set_initial_result(result0, abserr0);
    double tolerance = std::max(epsabs, epsrel * std::fabs(result0));
    abserr = abserr0;
    if (abserr0 <= 2.220446049250313e-14 * state.resabs0 && abserr0 > tolerance) {
        ok = false;
        message = messages::roundoff_on_first_attempt;
        return result0;
    }
    if ((abserr0 <= tolerance && abserr0 != resasc0) || abserr0 == 0.0) return result0;

    state.area = result0;
    state.errsum = abserr0;
    state.res_ext = result0;
    state.positive = std::fabs(result0) >= 0.9999999999999889 * state.resabs0;
    semi_infinite_run<Capacity> run(g, epsabs, epsrel, workspace, state);
    while (!run.bisect()) {
        if (run.finished()) {
            return select_semi_infinite_result(run.state(), workspace.sum_results(), abserr, ok, message);
        }
    }
    abserr = run.state().errsum;
    return workspace.sum_results();
}

}  // namespace detail

// Integral of g over [g.lower, infinity) (QUADPACK's QAGI): the half-line is mapped onto t in
// (0, 1] by x = lower + (1 - t)/t and the t-range [a, b] (0 and 1 for the whole half-line)
// is bisected adaptively with the 21-point rule and epsilon extrapolation of the interval
// sums, until max(epsabs, epsrel |result|) is met or the workspace is one interval short of
// full. Never throws on numerical failure: ok false and message say why, and an estimate
// is returned; a successful call leaves message as it was. Exceptions of f pass through. A
// non-finite estimate or error is never a success.
template <std::size_t Capacity>
double integrate_agk_semi_infinite(const half_line_integrand_t& g, double a, double b, double epsabs, double epsrel,
                                   integration_workspace_t<Capacity>& workspace, double& abserr, bool& ok,
                                   std::string& message) {
    const double result = detail::run_semi_infinite(g, a, b, epsabs, epsrel, workspace, abserr, ok, message);
    return detail::refuse_non_finite(result, abserr, ok, message);
}

extern template double integrate_agk_semi_infinite<1000>(const half_line_integrand_t&, double, double, double, double,
                                                         integration_workspace_t<1000>&, double&, bool&, std::string&);

}  // namespace ulvane::core::integration
