#pragma once

// Helpers of the Filon node tests: the two settings, nodes in their handles, operands of either
// kind, and closed forms of the test integrals.
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "core/integration/integral_fixture.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/integration/filon_h.h"

namespace filon_fixture {

using namespace integral_fixture;

struct filon_settings_t {
    setting_t tolerance, max_iterations;
};

inline filon_settings_t filon_settings(double tolerance, int max_iterations = 1000) {
    const double inf = std::numeric_limits<double>::infinity();
    return {setting_t::make_bound_double("tolerance", tolerance, -inf, inf, "absolute tolerance", false),
            setting_t::make_bound_int("max_iterations", max_iterations, INT_MIN, INT_MAX, "bisection depth", false)};
}

// A double setting of any value, NaN included.
inline setting_t plain_double(double value) {
    return setting_t(std::make_unique<en::setting_h<setting_t, double>>("tolerance", value, "", false));
}

// A finite-limit node of class Node over the members, in its handle.
template <class Node>
requires(!Node::half_line) auto filon(const typename Node::integrand_type& f, const variable_t& x,
                                      const typename Node::limit_type& a, const typename Node::limit_type& b,
                                      const typename Node::omega_type& omega, const filon_settings_t& s) {
    return wrap<Node>(f, x, a, b, omega, s.tolerance, s.max_iterations);
}

// A half-line node of class Node over the members, in its handle.
template <class Node>
requires(Node::half_line) auto fourier(const typename Node::integrand_type& f, const variable_t& x,
                                       const typename Node::omega_type& omega, const filon_settings_t& s) {
    return wrap<Node>(f, x, omega, s.tolerance, s.max_iterations);
}

// A constant operand of kind H: a value functor or a constant parameter.
template <class H>
H operand(double value) {
    if constexpr (std::is_same_v<H, P>)
        return P::make_from_value(value);
    else
        return constant(value);
}

// The node behind a handle.
template <class Node, class H>
const Node& node_of(const H& h) {
    return dynamic_cast<const Node&>(*h.getp());
}

// The integrals of e^-x cos(w x) and e^-x sin(w x) over [0, b].
inline double exp_cos_integral(double w, double b) {
    return (std::exp(-b) * (w * std::sin(w * b) - std::cos(w * b)) + 1.0) / (1.0 + w * w);
}
inline double exp_sin_integral(double w, double b) {
    return (w - std::exp(-b) * (std::sin(w * b) + w * std::cos(w * b))) / (1.0 + w * w);
}

}  // namespace filon_fixture
