#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include "ulvane/core/integration/extrapolation_table_t.h"
#include "ulvane/core/integration/filon_rule.h"
#include "ulvane/core/integration/integrate_agk_semi_infinite.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/core/integration/integration_workspace_t.h"

namespace ulvane::core::integration {

namespace detail {

// Running values of a cycle-by-cycle half-line integration.
struct filon_fourier_sums {
    double partial = 0.0;                 // the sum of the cycle results
    double errors = 0.0;                  // the sum of the cycle errors
    double last_error = 0.0;              // errors plus 50 times the latest cycle result
    double extrapolated = 0.0;            // the best extrapolated sum
    double extrapolated_error = DBL_MAX;  // its error estimate
    double largest_cycle_error = 0.0;
    int kind = 0;  // 0 none, 1 cycles ran out, 4 rounding in the extrapolation table
};

// A success whose error estimate exceeds epsabs (a cycle whose bisection gave up swamps the
// estimate, yet an exit accepts it as the best available) is a failure.
void refuse_unmet_tolerance(double epsabs, double abserr, bool& ok, std::string& message);

// The outcome once the cycle loop has ended without a partial-sum exit.
double select_filon_fourier_result(filon_fourier_sums sums, bool cycles_ran_out, double epsabs, double& abserr,
                                   bool& ok, std::string& message);

// The partial sum as the result, with T as its error estimate. A sum that is not a number, or
// whose error is neither below the sum nor within epsabs (what a growing, divergent integrand
// leaves), fails with "bad integrand behavior found in the integration interval"; a failure
// already reported keeps its message.
double partial_sum_or_failure(const filon_fourier_sums& sums, double epsabs, double& abserr, bool& ok,
                              std::string& message);

// One cycle, or a piece of one, by the Filon bisection; ends says which of its ends is the
// origin of the half-line.
template <filon_kernel Kernel, std::size_t N>
double integrate_cycle(const block_integrand_t& f, double a, double b, double omega, double tolerance,
                       filon_range_ends ends, bool& failed, double& error) {
    return integrate_filon_interval<Kernel, N>(f, a, b, omega, tolerance, 1000, failed, error, ends);
}

// The first cycle, [0, c]. Below |omega| = 1 a cycle is a single half period pi / |omega|, as
// long as the frequency is small, and its samples can all miss an integrand that lives near
// the origin. So a first cycle longer than the one at |omega| = 1, 3 pi, is cut into pieces
// doubling in length from the origin, [0, c / 2^J] (no longer than 3 pi), [c / 2^J,
// c / 2^(J - 1)], ..., [c / 2, c], integrated from the outside in, each outer piece with the
// share of the tolerance that bisection would give it (half for [c / 2, c], and so on) and
// the piece at the origin, where such an integrand lives, with what they leave of it (a
// bisection's share, c / 2^J of the tolerance, would ask an integrand of size 1 there for
// digits below its rounding at omega 1e-3).
template <filon_kernel Kernel, std::size_t N>
double integrate_first_cycle(const block_integrand_t& f, double cycle, double omega, double tolerance, bool& failed,
                             double& error) {
    const double error_before = error;
    double start = cycle;
    double share = tolerance;
    double sum = 0.0;
    while (start > 3.0 * 3.141592653589793) {
        const double end = start;
        start *= 0.5;
        share *= 0.5;
        sum += integrate_cycle<Kernel, N>(f, start, end, omega, share, {false, false}, failed, error);
    }
    const double left = std::max(share, tolerance - (error - error_before));
    return integrate_cycle<Kernel, N>(f, 0.0, start, omega, left, {true, false}, failed, error) + sum;
}

// The cycles of integrate_filon_fourier below, for omega != 0.
template <filon_kernel Kernel, std::size_t N, std::size_t Capacity>
double run_filon_fourier(const block_integrand_t& f, double omega, double epsabs,
                         integration_workspace_t<Capacity>& workspace, double& abserr, bool& ok, std::string& message) {
    workspace.reset_range(0.0, 0.0);
    if (!(epsabs > 0.0)) {
        ok = false;
        message = messages::tolerance_unreachable;
        return 0.0;
    }

    const double one_minus_p = 1.0 - 0.9;
    const double eps0 = epsabs > 2.2250738585072018e-307 ? epsabs * one_minus_p : epsabs;
    double eps = eps0;
    const double abs_omega = std::fabs(omega);
    const double cycle = (2.0 * std::floor(abs_omega) + 1.0) * 3.141592653589793 / abs_omega;
    const std::size_t cycles = std::min<std::size_t>(1000, Capacity);

    filon_fourier_sums sums;
    extrapolation_table_t table;
    double scale = 1.0;
    std::size_t stalls = 0;
    const auto finish_with_partial_sum = [&] {
        abserr = sums.last_error;
        return sums.partial;
    };
    for (std::size_t k = 0; k < cycles; ++k) {
        const double a_k = static_cast<double>(k) * cycle;
        const double b_k = a_k + cycle;
        bool failed = false;
        double e_k = 0.0;
        const double r_k =
            k == 0 ? integrate_first_cycle<Kernel, N>(f, cycle, omega, eps * scale, failed, e_k)
                   : integrate_cycle<Kernel, N>(f, a_k, b_k, omega, eps * scale, {false, false}, failed, e_k);
        workspace.append_interval(a_k, b_k, r_k, e_k);
        scale *= 0.9;
        sums.partial += r_k;
        sums.errors += e_k;
        sums.last_error = sums.errors + 50.0 * std::fabs(r_k);
        if (!std::isfinite(sums.partial)) return partial_sum_or_failure(sums, epsabs, abserr, ok, message);
        if (sums.last_error < epsabs && k > 4) return finish_with_partial_sum();
        sums.largest_cycle_error = std::max(sums.largest_cycle_error, e_k);
        const double c10 = 10.0 * sums.largest_cycle_error;
        if (failed) {
            eps = std::max(sums.largest_cycle_error * one_minus_p, eps0);
            if (sums.last_error < c10 && k > 3) return partial_sum_or_failure(sums, epsabs, abserr, ok, message);
        }
        table.append(sums.partial);
        if (table.n < 2) continue;
        double x = 0.0, xerr = 0.0;
        extrapolate_epsilon(table, x, xerr);
        stalls += 1;
        if (stalls >= 15 && sums.extrapolated_error < 0.001 * sums.last_error) sums.kind = 4;
        if (xerr < sums.extrapolated_error) {
            stalls = 0;
            sums.extrapolated_error = xerr;
            sums.extrapolated = x;
            if (xerr + c10 <= epsabs || (xerr <= epsabs && c10 >= epsabs)) {
                return select_filon_fourier_result(sums, false, epsabs, abserr, ok, message);
            }
        }
    }
    return select_filon_fourier_result(sums, true, epsabs, abserr, ok, message);
}

}  // namespace detail

// Integral over [0, infinity) of f(x) K(omega x) (QUADPACK's QAWF scheme with Filon cycles):
// the half-line is cut into cycles of an odd number of half periods, each integrated by the
// Filon bisection of N samples (depth 1000) to a tolerance shrinking by 0.9 a cycle, and
// the partial sums are extrapolated by the epsilon algorithm, for at most 1000 cycles (and
// no more than the workspace holds, one record a cycle). omega = 0 integrates f itself by
// the semi-infinite driver (cosine) or gives 0 (sine). Never throws on numerical failure:
// ok false and message say why; message is emptied on success, which is claimed only when
// abserr is within epsabs. A partial sum that stops being a number ends the call at once (no
// later cycle can mend it), and a partial sum that its own error swamps is not accepted: both
// fail with "bad integrand behavior found in the integration interval", as does a result
// whose error exceeds epsabs. A long first cycle is integrated in pieces doubling in length
// from the origin (see integrate_first_cycle). Exceptions of f pass through.
template <filon_kernel Kernel, std::size_t N, std::size_t Capacity>
double integrate_filon_fourier(const block_integrand_t& f, double omega, double epsabs,
                               integration_workspace_t<Capacity>& workspace, double& abserr, bool& ok,
                               std::string& message) {
    ok = true;
    message.clear();
    abserr = 0.0;
    if (omega == 0.0) {
        if constexpr (Kernel == filon_kernel::cosine) {
            const half_line_integrand_t g{nullptr, 0.0, &f};
            return integrate_agk_semi_infinite(g, 0.0, 1.0, epsabs, 0.0, workspace, abserr, ok, message);
        }
        return 0.0;
    }
    const double result = detail::run_filon_fourier<Kernel, N>(f, omega, epsabs, workspace, abserr, ok, message);
    detail::refuse_unmet_tolerance(epsabs, abserr, ok, message);
    return result;
}

// The same for an integrand called an abscissa at a time, in the same order.
template <filon_kernel Kernel, std::size_t N, std::size_t Capacity>
double integrate_filon_fourier(const std::function<double(double)>& f, double omega, double epsabs,
                               integration_workspace_t<Capacity>& workspace, double& abserr, bool& ok,
                               std::string& message) {
    return integrate_filon_fourier<Kernel, N>(point_by_point(f), omega, epsabs, workspace, abserr, ok, message);
}

#define ULVANE_FILON_FOURIER_DECLARATION(N, kernel, name)                                                        \
    extern template double integrate_filon_fourier<kernel, N, 1000>(                                             \
        const block_integrand_t&, double, double, integration_workspace_t<1000>&, double&, bool&, std::string&); \
    inline constexpr double (&integrate_filon_fourier_##name##_s##N)(                                            \
        const std::function<double(double)>&, double, double, integration_workspace_t<1000>&, double&, bool&,    \
        std::string&) = integrate_filon_fourier<kernel, N, 1000>;
ULVANE_FILON_MEMBERS(ULVANE_FILON_FOURIER_DECLARATION)
#undef ULVANE_FILON_FOURIER_DECLARATION

}  // namespace ulvane::core::integration
