#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include "ulvane/core/integration/block_integrand.h"

namespace ulvane::core::integration {

// The oscillating factor of a Filon integral: sin(omega x) or cos(omega x).
enum class filon_kernel { sine, cosine };

// Rule applications one bisection over [a, b] may spend below its top interval: 16000, and
// besides them what sampling the kernel finely enough takes (the tree down to intervals whose
// quarters have |h omega| <= 1, eight applications a leaf, four times over for the levels
// still too coarse to converge; at most 2^16 leaves). A tree that keeps failing its test
// everywhere (a tolerance of 0 or below rounding, NaN samples) would otherwise grow as
// 2^depth; past the budget intervals are accepted as at the last level.
template <std::size_t N>
std::size_t filon_rule_budget(double a, double b, double omega) {
    const double leaves = std::fabs((b - a) * omega) / (4.0 * static_cast<double>(N - 1));
    std::size_t tree = 32;
    for (double covered = 1.0; covered < leaves && tree < 32 * 65536; covered *= 2.0) tree *= 2;
    return 16000 + tree;
}

// Which ends of an interval are ends of the integration range, where the integrand may stop
// being smooth, rather than cuts made by the integration.
struct filon_range_ends {
    bool lower = true;
    bool upper = true;
};

// Filon's rule with N equally spaced samples of f on [a, b] ((N - 1)/2 double panels in
// which the kernel is integrated exactly): the estimate of the integral of f(x) K(omega x).
// 0 when a == b, without sampling f; otherwise f is sampled at ascending sample index.
template <filon_kernel Kernel, std::size_t N>
double evaluate_filon_rule(const block_integrand_t& f, double a, double b, double omega);

// The rule over [a, b] followed by an adaptive bisection with the same rule. Where the quarters
// of an interval sample the kernel at least once a radian, it is accepted when its estimates by
// the rule over the whole, the halves and the quarters converge and the error bound that their
// shrinking differences give is within the tolerance (the differences taken unscaled next to a
// range end, ends, up to which the samples do not show the integrand smooth); where they shrink
// faster than the rule's order, the bound is also at least the quarters' error as a rule of
// higher degree on their samples shows it. Where the kernel is faster than the samples, the
// bound is what the samples' third differences bound the rule's error by, the integral of
// (f - q) K (q the rule's parabolas), and it is trusted only where those differences shrink as a
// smooth integrand's from level to level, at the range ends too: a square root at an end keeps
// the bisection there until the samples follow the kernel. Such an interval is accepted on its
// whole and halves where the halves are coarser than the kernel. Its value is the finest
// estimate, corrected by a fifteenth of its difference from the one before. Otherwise both halves
// are bisected (the right one first) with half the tolerance and one level less depth. An
// interval accepted without passing (depth or budget spent) sets not_converged; every accepted
// interval adds its error bound to error_sum. Neither is reset here. f is sampled over [a, b],
// then over both halves, and then over all four quarters, of an interval, each as one block.
template <filon_kernel Kernel, std::size_t N>
double integrate_filon_interval(const block_integrand_t& f, double a, double b, double omega, double tolerance,
                                int depth, bool& not_converged, double& error_sum, filon_range_ends ends = {});

// The whole Filon integral over [a, b] as the finite-limit nodes run it: the rule over
// [a, b], then the bisection with at most max_iterations (capped at 1000) levels. abserr is
// the error sum; an interval accepted without passing gives ok false and
// "maximum number of iterations reached".
template <filon_kernel Kernel, std::size_t N>
double integrate_filon(const block_integrand_t& f, double a, double b, double omega, double tolerance,
                       int max_iterations, double& abserr, bool& ok, std::string& message);

// The same three for an integrand called an abscissa at a time, in the same order.
template <filon_kernel Kernel, std::size_t N>
double evaluate_filon_rule(const std::function<double(double)>& f, double a, double b, double omega) {
    return evaluate_filon_rule<Kernel, N>(point_by_point(f), a, b, omega);
}
template <filon_kernel Kernel, std::size_t N>
double integrate_filon_interval(const std::function<double(double)>& f, double a, double b, double omega,
                                double tolerance, int depth, bool& not_converged, double& error_sum,
                                filon_range_ends ends = {}) {
    return integrate_filon_interval<Kernel, N>(point_by_point(f), a, b, omega, tolerance, depth, not_converged,
                                               error_sum, ends);
}
template <filon_kernel Kernel, std::size_t N>
double integrate_filon(const std::function<double(double)>& f, double a, double b, double omega, double tolerance,
                       int max_iterations, double& abserr, bool& ok, std::string& message) {
    return integrate_filon<Kernel, N>(point_by_point(f), a, b, omega, tolerance, max_iterations, abserr, ok, message);
}

// Every member of the Filon families once, as X(N, kernel, the kernel's name in the entry points).
// clang-format off
#define ULVANE_FILON_MEMBERS(X)                                                                         \
    X(61, filon_kernel::sine, sin) X(51, filon_kernel::sine, sin) X(31, filon_kernel::sine, sin)        \
    X(21, filon_kernel::sine, sin) X(15, filon_kernel::sine, sin) X(7, filon_kernel::sine, sin)         \
    X(61, filon_kernel::cosine, cos) X(51, filon_kernel::cosine, cos) X(31, filon_kernel::cosine, cos)  \
    X(21, filon_kernel::cosine, cos) X(15, filon_kernel::cosine, cos) X(7, filon_kernel::cosine, cos)
// clang-format on

#define ULVANE_FILON_DECLARATIONS(N, kernel, name)                                                                     \
    extern template double evaluate_filon_rule<kernel, N>(const block_integrand_t&, double, double, double);           \
    extern template double integrate_filon_interval<kernel, N>(const block_integrand_t&, double, double, double,       \
                                                               double, int, bool&, double&, filon_range_ends);         \
    extern template double integrate_filon<kernel, N>(const block_integrand_t&, double, double, double, double, int,   \
                                                      double&, bool&, std::string&);                                   \
    inline constexpr double (&evaluate_filon_##name##_rule_s##N)(const std::function<double(double)>&, double, double, \
                                                                 double) = evaluate_filon_rule<kernel, N>;             \
    inline constexpr double (&integrate_filon_##name##_adaptive_s##N)(                                                 \
        const std::function<double(double)>&, double, double, double, double, int, bool&, double&, filon_range_ends) = \
        integrate_filon_interval<kernel, N>;
ULVANE_FILON_MEMBERS(ULVANE_FILON_DECLARATIONS)
#undef ULVANE_FILON_DECLARATIONS

}  // namespace ulvane::core::integration
