#include "ulvane/core/entities/special_functions.h"

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

namespace ulvane::core::entities {

namespace {

namespace policies = boost::math::policies;

// Domain errors give NaN; every other error keeps the library's action (overflow throws).
using gamma_policy = policies::policy<policies::domain_error<policies::ignore_error>>;

template <class F>
double outside_domain_or(double a, double x, F&& f) {
    if (!(a > 0.0) || !(x >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
    return f();
}

}  // namespace

double gamma_p_value(double a, double x) {
    return outside_domain_or(a, x, [&] { return boost::math::gamma_p(a, x, gamma_policy()); });
}

double gamma_q_value(double a, double x) {
    return outside_domain_or(a, x, [&] { return boost::math::gamma_q(a, x, gamma_policy()); });
}

double tgamma_lower_value(double a, double x) {
    return outside_domain_or(a, x, [&] { return boost::math::tgamma_lower(a, x, gamma_policy()); });
}

double tgamma_upper_value(double a, double x) {
    return outside_domain_or(a, x, [&] { return boost::math::tgamma(a, x, gamma_policy()); });
}

}  // namespace ulvane::core::entities
