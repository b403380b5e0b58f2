/*
 * Computes a derivative by central differences on the node's own copy of the expression, in which
 * a proxy stands for the quantity. differentiate picks a step from the quantity's current value,
 * lays out the points and hands them to values, which samples the copy through the proxy; the
 * stencil of that order then combines the samples. The main and the copy constructor relink the
 * expression to the proxy, without which moving it would not change the samples.
 */
#pragma once

// Member definitions of numderivh_h; included by the .cpp file that instantiates the family.
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "ulvane/core/derivative/derivative_step.h"
#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::derivative {

namespace detail {

namespace quad_members = integration::quad_members;

// The central differences: the points in evaluation order (as multiples of h), the combination
// of their values with the step, and the divisor K of the error estimate |D(h/2) - D(h)| / K of
// D(h), the value returned. A difference of error order p has D(h) - D(0) ~ (D(h) - D(h/2))
// 2^p / (2^p - 1): K = 3/4 for the second-order differences, 15/16 for the fourth-order one.
template <int Order>
struct stencil;

// The error falls with h squared: for x^3 at 1 with h = 0.1 combine gives (1.331 - 0.729) / 0.2 =
// 3.01 against the exact 3.
template <>
struct stencil<1> {
    static constexpr int points[] = {1, -1};
    static constexpr double k = 0.75;
    template <class V>
    static V combine(const V* f, double h) {
        return (f[0] - f[1]) / (h + h);
    }
};

template <>
struct stencil<2> {
    // This order fixes the indices in combine: f[0] is the centre, f[1] and f[4] lie at +2h and
    // -2h, f[2] and f[3] at +h and -h. For x^2 at 0 with h = 1 the result is (16 - 4 - 0 + 16 - 4)
    // / 12 = 2.
    static constexpr int points[] = {0, 2, 1, -1, -2};
    static constexpr double k = 15.0 / 16.0;
    template <class V>
    static V combine(const V* f, double h) {
        return (16.0 * f[2] - f[1] - 30.0 * f[0] + 16.0 * f[3] - f[4]) / ((12.0 * h) * h);
    }
};

template <>
struct stencil<3> {
    static constexpr int points[] = {2, 1, -1, -2};
    static constexpr double k = 0.75;
    template <class V>
    static V combine(const V* f, double h) {
        // For x^3 at 0 with h = 1 the values are 8, 1, -1, -8, giving (8 - 2 - 2 + 8) / 2 = 6.
        return (f[0] - 2.0 * f[1] + 2.0 * f[2] - f[3]) / ((h + h) * h * h);
    }
};

// x0 + h, x0 - h and x0 +/- (h + h), formed as written.
inline double stencil_point(double x0, double h, int multiple) {
    switch (multiple) {
        case 2:
            return x0 + (h + h);
        case 1:
            return x0 + h;
        case -1:
            return x0 - h;
        case -2:
            return x0 - (h + h);
        default:
            return x0;
    }
}

inline double quantity_value(const variable_t& v) { return v.value(); }
inline double quantity_value(const parameter_t& p) { return p.getp()->get_value(); }

// The proxy at x: a store into its cell, or a raw-value store with notification.
inline void move_proxy(const variable_t& v, double x) { v.set_value(x); }
inline void move_proxy(parameter_t& p, double x) { p.getp()->set_raw_value(x, false); }

inline variable_t new_proxy(const variable_t&) {
    variable_t proxy;
    proxy.set_visible(false);
    return proxy;
}
inline parameter_t new_proxy(const parameter_t&) {
    parameter_t proxy = parameter_t::make_from_name("__numderiv_internal");
    proxy.getp()->set_visible(false);
    return proxy;
}

inline void require_free_quantity(const variable_t&) {}
// The empty test comes first, so that getp is followed only on a handle that holds a parameter.
inline void require_free_quantity(const parameter_t& p) {
    if (p.empty() || !p.getp()->is_independent())
        throw_ulvane_exc("numerical derivative: the parameter of differentiation must be a free parameter");
}

inline double distance(double a, double b) { return std::fabs(a - b); }
inline double distance(std::complex<double> a, std::complex<double> b) {
    return std::hypot(a.real() - b.real(), a.imag() - b.imag());
}

inline std::string scientific(double x) {
    std::ostringstream text;
    text << std::scientific << x;
    return text.str();
}

}  // namespace detail

template <int Order, class Base, class T, class Var>
numderivh_h<Order, Base, T, Var>::numderivh_h() = default;

template <int Order, class Base, class T, class Var>
numderivh_h<Order, Base, T, Var>::numderivh_h(const T& expression, const Var& quantity, setting_t estimate_error,
                                              setting_t max_error)
    : base_type(quantity),
      m_func(detail::quad_members::copied(expression)),
      m_var(quantity),
      m_internal(detail::new_proxy(quantity)),
      m_estimate_error(std::move(estimate_error)),
      m_max_error(std::move(max_error)) {
    detail::require_free_quantity(quantity);
    detail::quad_members::relink(m_func, quantity, m_internal);
}

template <int Order, class Base, class T, class Var>
numderivh_h<Order, Base, T, Var>::numderivh_h(const numderivh_h& other) : base_type(other) {
    copy_members(*this, other);
    // copy_members has shared the proxy of other; a new one keeps the two nodes from moving the
    // same proxy. It must be in place before relink, which substitutes it for the old one in the
    // copied expression.
    m_internal = detail::new_proxy(other.m_internal);
    detail::quad_members::relink(m_func, other.m_internal, m_internal);
}

template <int Order, class Base, class T, class Var>
numderivh_h<Order, Base, T, Var>::~numderivh_h() = default;

template <int Order, class Base, class T, class Var>
void numderivh_h<Order, Base, T, Var>::values(std::size_t n, const double* x, value_type* f) {
    if constexpr (detail::quad_members::samples_blocks<T, Var>) {
        detail::quad_members::block_values(m_func, m_internal, n, x, f);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            detail::move_proxy(m_internal, x[i]);
            f[i] = detail::quad_members::value_of(m_func);
        }
    }
}

template <int Order, class Base, class T, class Var>
auto numderivh_h<Order, Base, T, Var>::differentiate() -> value_type {
    const bool estimate = m_estimate_error.get_bool_value();
    const double max_error = m_max_error.get_double_value();
    const double x0 = detail::quantity_value(m_var);
    // For |x0| <= 1 the step is about 1.49e-8 for order 1, 2.46e-3 for order 2 and 7.4e-4 for
    // order 3.
    const double h = order_step(Order, x0);
    using rule = detail::stencil<Order>;
    constexpr std::size_t m = std::size(rule::points);
    // The stencil of h, then for an estimate that of h/2, sampled together.
    const std::size_t stencils = estimate || max_error > 0.0 ? 2 : 1;
    const double steps[] = {h, 0.5 * h};
    double x[2 * m];
    value_type f[2 * m];
    // Order 2 with an estimate fills x[0] to x[4] from h and x[5] to x[9] from h/2; without one
    // the second half stays unset and is not read.
    for (std::size_t s = 0; s < stencils; ++s)
        for (std::size_t i = 0; i < m; ++i) x[s * m + i] = detail::stencil_point(x0, steps[s], rule::points[i]);
    values(stencils * m, x, f);
    const value_type d = rule::combine(f, h);
    if (stencils == 1) {
        m_error = 0.0;
        return d;
    }
    // In the x^3 example with h = 0.1 this is |3.0025 - 3.01| / 0.75 = 0.01, the true error of d.
    m_error = detail::distance(rule::combine(f + m, 0.5 * h), d) / rule::k;
    // The negated comparison also refuses a NaN estimate, which a plain greater-than test would
    // let pass. m_error is already stored when this throws.
    if (max_error > 0.0 && !(m_error <= max_error))
        throw_ulvane_exc("Numerical derivative error is greater than maximum allowed error: " +
                         detail::scientific(m_error) + " > " + detail::scientific(max_error));
    return d;
}

}  // namespace ulvane::core::derivative
