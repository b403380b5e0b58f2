#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ulvane::core::integration {

// The oscillating factor of a Filon integral: sin(omega x) or cos(omega x).
enum class filon_kernel { sine, cosine };

// Bisection calls one top-level bisection may spend below its own interval. A tree that
// keeps failing its test everywhere (a tolerance of 0 or below rounding, NaN samples) would
// otherwise grow as 2^depth; past the budget intervals are accepted as at depth 0.
inline constexpr std::size_t filon_subinterval_budget = 2000;

// Filon's rule with N equally spaced samples of f on [a, b] ((N - 1)/2 double panels in
// which the kernel is integrated exactly): the estimate of the integral of f(x) K(omega x).
// 0 when a == b, without calling f; otherwise f is called at ascending sample index.
template <filon_kernel Kernel, std::size_t N>
double evaluate_filon_rule(const std::function<double(double)>& f, double a, double b, double omega);

// Adaptive bisection of [a, b] with the same rule, given the caller's rule estimate whole
// over [a, b]: an interval passes when the two halves differ from the whole by at most 15
// tolerance, and is then corrected by a fifteenth of the difference; otherwise both halves
// are bisected (the right one first) with half the tolerance and one level less depth.
// An interval accepted without passing (depth or budget exhausted) sets not_converged;
// every accepted interval adds its error estimate to error_sum. Neither is reset here.
template <filon_kernel Kernel, std::size_t N>
double integrate_filon_adaptive(const std::function<double(double)>& f, double a, double b, double omega,
                                double tolerance, double whole, int depth, bool& not_converged, double& error_sum);

// The whole Filon integral over [a, b] as the finite-limit nodes run it: the rule over
// [a, b], then the bisection with at most max_iterations (capped at 1000) levels. abserr is
// the error sum; an interval accepted without passing gives ok false and
// "maximum number of iterations reached".
template <filon_kernel Kernel, std::size_t N>
double integrate_filon(const std::function<double(double)>& f, double a, double b, double omega, double tolerance,
                       int max_iterations, double& abserr, bool& ok, std::string& message);

// Every member of the Filon families once, as X(N, kernel, the kernel's name in the entry points).
#define ULVANE_FILON_MEMBERS(X)                                                                         \
    X(61, filon_kernel::sine, sin) X(51, filon_kernel::sine, sin) X(31, filon_kernel::sine, sin)        \
    X(21, filon_kernel::sine, sin) X(15, filon_kernel::sine, sin) X(7, filon_kernel::sine, sin)         \
    X(61, filon_kernel::cosine, cos) X(51, filon_kernel::cosine, cos) X(31, filon_kernel::cosine, cos)  \
    X(21, filon_kernel::cosine, cos) X(15, filon_kernel::cosine, cos) X(7, filon_kernel::cosine, cos)

#define ULVANE_FILON_DECLARATIONS(N, kernel, name)                                                                   \
    extern template double evaluate_filon_rule<kernel, N>(const std::function<double(double)>&, double, double,     \
                                                          double);                                                  \
    extern template double integrate_filon_adaptive<kernel, N>(const std::function<double(double)>&, double, double, \
                                                               double, double, double, int, bool&, double&);         \
    extern template double integrate_filon<kernel, N>(const std::function<double(double)>&, double, double, double,  \
                                                      double, int, double&, bool&, std::string&);                    \
    inline constexpr auto& evaluate_filon_##name##_rule_s##N = evaluate_filon_rule<kernel, N>;                       \
    inline constexpr auto& integrate_filon_##name##_adaptive_s##N = integrate_filon_adaptive<kernel, N>;
ULVANE_FILON_MEMBERS(ULVANE_FILON_DECLARATIONS)
#undef ULVANE_FILON_DECLARATIONS

}  // namespace ulvane::core::integration
