#include "ulvane/core/entities/special_functions.h"

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

namespace ulvane::core::entities {

namespace {

namespace policies = boost::math::policies;

// Boost computes the double functions in long double. Asked in long double, with domain errors
// giving NaN and an overflow giving inf, it answers the same values; and where a is beyond long
// double's gamma function it answers P = 0 and Q = 1 at small x, and inf for a non-regularised
// value past long double, where the double functions fail with an overflow of an intermediate
// under the intermediate's name.
using long_double_policy =
    policies::policy<policies::domain_error<policies::ignore_error>, policies::overflow_error<policies::ignore_error>>;

// f(a, x) in long double, NaN outside the domain (a <= 0, x < 0 or NaN), and Boost's overflow
// error under `description` when the value is beyond the largest double.
template <class F>
double evaluated(const char* description, double a, double x, F&& f) {
    if (!(a > 0.0) || !(x >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
    const double value =
        static_cast<double>(f(static_cast<long double>(a), static_cast<long double>(x), long_double_policy()));
    if (std::isinf(value))
        return policies::raise_overflow_error<double>(description, "numeric overflow", policies::policy<>());
    return value;
}

}  // namespace

double gamma_p_value(double a, double x) {
    return evaluated("gamma_p<%1%>(%1%, %1%)", a, x,
                     [](auto a, auto x, auto policy) { return boost::math::gamma_p(a, x, policy); });
}

double gamma_q_value(double a, double x) {
    return evaluated("gamma_q<%1%>(%1%, %1%)", a, x,
                     [](auto a, auto x, auto policy) { return boost::math::gamma_q(a, x, policy); });
}

double tgamma_lower_value(double a, double x) {
    return evaluated("tgamma_lower<%1%>(%1%, %1%)", a, x,
                     [](auto a, auto x, auto policy) { return boost::math::tgamma_lower(a, x, policy); });
}

// Gamma(a, inf) = 0, where Boost's Gamma(a) Q(a, x) is inf times 0 for a from about 170 on.
double tgamma_upper_value(double a, double x) {
    if (x == std::numeric_limits<double>::infinity() && a > 0.0) return 0.0;
    return evaluated("boost::math::tgamma<%1%>(%1%, %1%)", a, x,
                     [](auto a, auto x, auto policy) { return boost::math::tgamma(a, x, policy); });
}

}  // namespace ulvane::core::entities
