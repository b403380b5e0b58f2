#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include "ulvane/core/integration/gk_rule.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/core/integration/integration_workspace_t.h"

namespace ulvane::core::integration {

namespace detail {

// The interval an adaptive driver bisects next, with the rule's estimates over its halves.
struct bisection_t {
    double a = 0.0, mid = 0.0, b = 0.0;
    double result = 0.0, error = 0.0;
    std::size_t level = 0;
    double area1 = 0.0, error1 = 0.0, resasc1 = 0.0;
    double area2 = 0.0, error2 = 0.0, resasc2 = 0.0;

    double area12() const { return area1 + area2; }
    double error12() const { return error1 + error2; }
    // Neither half's error is merely its variation (the cap of the rescaling), so the
    // roundoff tests can trust them.
    bool errors_informative() const { return resasc1 != error1 && resasc2 != error2; }
    // No double lies far enough from the ends to bisect again.
    bool too_small() const {
        const double bound = 1.0000000000000222 * (std::fabs(mid) + 2.2250738585072014e-305);
        return std::fabs(a) <= bound && std::fabs(b) <= bound;
    }
    // The bisection left the estimate nearly as it was without shrinking its error: a sign
    // of roundoff.
    bool estimate_stable() const {
        return std::fabs(result - area12()) <= 1e-5 * std::fabs(area12()) && error12() >= 0.99 * error;
    }
};

// Applies halves(a, mid, b), which answers the rule's gk_halves_t, to interval m_maxerr.
template <std::size_t Capacity, class HalvesFn>
bisection_t bisect_worst(const integration_workspace_t<Capacity>& workspace, const HalvesFn& halves) {
    bisection_t s;
    const std::size_t i = workspace.m_maxerr;
    s.a = workspace.m_alist[i];
    s.b = workspace.m_blist[i];
    s.result = workspace.m_rlist[i];
    s.error = workspace.m_elist[i];
    s.level = workspace.m_level[i];
    s.mid = (s.a + s.b) * 0.5;
    const gk_halves_t h = halves(s.a, s.mid, s.b);
    s.area1 = h.area1;
    s.error1 = h.error1;
    s.resasc1 = h.resasc1;
    s.area2 = h.area2;
    s.error2 = h.error2;
    s.resasc2 = h.resasc2;
    return s;
}

template <std::size_t Capacity>
void append_bisection(integration_workspace_t<Capacity>& workspace, const bisection_t& s) {
    workspace.append_halves(s.a, s.mid, s.area1, s.error1, s.mid, s.b, s.area2, s.error2);
}

// An infinite or NaN estimate can pass the tolerance tests (inf <= inf), yet it is no integral:
// a success that left one becomes a failure; a failure keeps its own message.
inline double refuse_non_finite(double result, double abserr, bool& ok, std::string& message) {
    if (ok && !(std::isfinite(result) && std::isfinite(abserr))) {
        ok = false;
        message = messages::could_not_integrate;
    }
    return result;
}

// The steps of integrate_agk below, before its estimate is checked for being finite.
template <class Rule, std::size_t Capacity>
double run_agk(const block_integrand_t& f, double a, double b, double epsabs, double epsrel, std::size_t limit,
               integration_workspace_t<Capacity>& workspace, double& abserr, bool& ok, std::string& message) {
    limit = std::min(limit, Capacity);
    ok = true;
    message.clear();
    abserr = 0.0;
    workspace.reset_range(a, b);
    const auto fail = [&](const char* text) {
        ok = false;
        message = text;
    };
    if (epsabs <= 0.0 && epsrel < 1.1102230246251565e-14) {
        fail(messages::tolerance_unreachable);
        return 0.0;
    }

    double abserr0 = 0.0, resabs0 = 0.0, resasc0 = 0.0;
    const double result0 = apply_gk_rule<Rule>(f, a, b, abserr0, resabs0, resasc0);
    double tolerance = std::max(epsabs, epsrel * std::fabs(result0));
    abserr = abserr0;
    if (abserr0 <= 1.1102230246251565e-14 * resabs0 && abserr0 > tolerance) {
        fail(messages::first_attempt_roundoff);
        return result0;
    }
    if ((abserr0 <= tolerance && abserr0 != resasc0) || abserr0 == 0.0) return result0;
    // A limit of 0 allows one rule application, as 1 does, and is as strict about it.
    if (limit <= 1) {
        fail(messages::one_iteration_insufficient);
        return result0;
    }

    workspace.set_initial_result(result0, abserr0);
    const auto halves = [&f](double x, double m, double y) { return apply_gk_rule_to_halves<Rule>(f, x, m, y); };
    double area = result0;
    double errsum = abserr0;
    std::size_t iteration = 1;
    int rt1 = 0, rt2 = 0, error_type = 0;
    do {
        const detail::bisection_t s = detail::bisect_worst(workspace, halves);
        errsum = errsum + (s.error12() - s.error);
        area = area + (s.area12() - s.result);
        if (s.errors_informative()) {
            if (s.estimate_stable()) rt1 += 1;
            if (iteration >= 10 && s.error12() > s.error) rt2 += 1;
        }
        tolerance = std::max(epsabs, epsrel * std::fabs(area));
        if (errsum > tolerance) {
            if (rt1 >= 6 || rt2 >= 20) error_type = 2;
            if (s.too_small()) error_type = 3;
        }
        detail::append_bisection(workspace, s);
        iteration += 1;
    } while (iteration < limit && error_type == 0 && errsum > tolerance);

    abserr = errsum;
    if (!(errsum <= tolerance)) {
        if (error_type == 2)
            fail(messages::roundoff_prevents_tolerance);
        else if (error_type == 3)
            fail(messages::bad_integrand);
        else if (iteration == limit)
            fail(messages::subdivisions_reached);
        else
            fail(messages::could_not_integrate);
    }
    return workspace.sum_results();
}

}  // namespace detail

// Adaptive Gauss-Kronrod integration of f over [a, b] with the rule Rule (QUADPACK's QAG):
// bisects the interval of largest error until the summed error meets
// max(epsabs, epsrel |result|), at most limit intervals (capped at the workspace capacity;
// 0 = one rule application, a success only within the tolerance, as with 1). Never throws on numerical failure: ok
// false and message say why, and the best estimate is returned with its error in abserr. Exceptions of f pass through.
// A non-finite estimate or error is never a success. f is sampled a rule application at a time,
// both halves of a bisected interval together (apply_gk_rule_to_halves).
template <class Rule, std::size_t Capacity>
double integrate_agk(const block_integrand_t& f, double a, double b, double epsabs, double epsrel, std::size_t limit,
                     integration_workspace_t<Capacity>& workspace, double& abserr, bool& ok, std::string& message) {
    const double result = detail::run_agk<Rule>(f, a, b, epsabs, epsrel, limit, workspace, abserr, ok, message);
    return detail::refuse_non_finite(result, abserr, ok, message);
}

// The same for an integrand called an abscissa at a time, in the same order.
template <class Rule, std::size_t Capacity>
double integrate_agk(const std::function<double(double)>& f, double a, double b, double epsabs, double epsrel,
                     std::size_t limit, integration_workspace_t<Capacity>& workspace, double& abserr, bool& ok,
                     std::string& message) {
    return integrate_agk<Rule>(point_by_point(f), a, b, epsabs, epsrel, limit, workspace, abserr, ok, message);
}

#define ULVANE_AGK_DECLARATION(N)                                                                                  \
    extern template double integrate_agk<gk_storage<N>, 1000>(const block_integrand_t&, double, double, double,    \
                                                              double, std::size_t, integration_workspace_t<1000>&, \
                                                              double&, bool&, std::string&);
ULVANE_GK_RULES(ULVANE_AGK_DECLARATION)
#undef ULVANE_AGK_DECLARATION

}  // namespace ulvane::core::integration
