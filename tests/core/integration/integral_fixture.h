#pragma once

// Helpers of the integral-node tests: the three integration settings, nodes in their handles,
// and small integrands.
#include <climits>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/functor/node_test_support.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/integration/agk_h.h"

namespace integral_fixture {

using namespace node_test_support;
namespace in = ulvane::core::integration;
namespace se = ulvane::core::serialization;
namespace en = ulvane::core::entities;

struct settings_t {
    setting_t epsabs, epsrel, maxiter;
};

inline settings_t tolerances(double epsabs, double epsrel, int maxiter = 200) {
    const double inf = std::numeric_limits<double>::infinity();
    return {setting_t::make_bound_double("epsabs", epsabs, 0.0, inf, "absolute tolerance", false),
            setting_t::make_bound_double("epsrel", epsrel, 0.0, inf, "relative tolerance", false),
            setting_t::make_bound_int("maxiter", maxiter, INT_MIN, INT_MAX, "maximum number of subdivisions", false)};
}

// A node of class Node over the arguments, in the handle of its kind.
template <class Node, class... A>
auto wrap(A&&... arguments) {
    if constexpr (std::is_base_of_v<en::abc_parameter_i<parameter_t>, Node>)
        return parameter_t(std::make_unique<Node>(std::forward<A>(arguments)...));
    else
        return typename Node::functor_type(std::make_unique<Node>(std::forward<A>(arguments)...));
}

// An integral node from members, with the settings s.
template <class Node>
auto integral(const typename Node::integrand_type& f, const typename Node::quantity_type& x,
              const typename Node::limit_type& a, const typename Node::limit_type& b, const settings_t& s) {
    return wrap<Node>(f, x, a, b, s.epsabs, s.epsrel, s.maxiter);
}

inline R sqrt(R a) { return node<fn::sqrt_functor_h<R, R>>(std::move(a)); }
using node_test_support::operator*;
using node_test_support::operator+;
using node_test_support::exp;
inline C operator*(C a, R b) { return node<fn::multiply_functor_h<C, C, R>>(std::move(a), std::move(b)); }
inline C operator*(C a, C b) { return node<fn::multiply_functor_h<C, C, C>>(std::move(a), std::move(b)); }
inline C operator+(C a, C b) { return node<fn::plus_functor_h<C, C, C>>(std::move(a), std::move(b)); }
inline C exp(C a) { return node<fn::exp_functor_h<C, C>>(std::move(a)); }
inline P exp(P a) { return P(std::make_unique<en::exp_parameter_h<P>>(std::move(a))); }
inline P operator*(P a, P b) { return ulvane::core::make_multiply_parameter(std::move(a), std::move(b)); }

inline P free_parameter(const std::string& name, double value) {
    P p = P::make_from_name(name);
    p.getp()->set_raw_value(value, true);
    return p;
}

// A variable or a free parameter "x" of the value.
template <class V>
V quantity(double value) {
    if constexpr (std::is_same_v<V, variable_t>) {
        variable_t x("x");
        x.set_value(value);
        return x;
    } else {
        return free_parameter("x", value);
    }
}

// The record of a handle of any kind, and the handle loaded from it.
template <class H>
std::string saved_handle(const H& h) {
    if constexpr (std::is_same_v<H, P>)
        return archive_bytes::write([&](auto& ar) { se::save_parameter_t(ar, h); });
    else
        return saved(h);
}
template <class H>
H loaded_handle(const std::string& bytes) {
    if constexpr (std::is_same_v<H, P>) {
        P back;
        archive_bytes::read(bytes, [&](auto& ar) { se::load_parameter_t(ar, back); });
        return back;
    } else {
        return loaded<H>(bytes);
    }
}

// The status of the node behind a handle.
template <class H>
const in::quad_status_t& status(const H& h) {
    return dynamic_cast<const in::quad_status_t&>(*h.getp());
}

// Members of the record tests: an expression of a quantity and a variable y, and limits.
inline R as_functor(const variable_t& x) { return identity(x); }
inline R as_functor(const P& x) { return of_parameter(x); }

// The quantity twice (once for an integral) times a variable y, in the expression type E.
template <class E, class V>
E expression(const V& x, const variable_t& y, bool twice) {
    if constexpr (std::is_same_v<E, P>) {
        P k = free_parameter("k", 3.0);
        return twice ? x * x * k : x * k;
    } else {
        R real = twice ? as_functor(x) * as_functor(x) * identity(y) : as_functor(x) * identity(y);
        if constexpr (std::is_same_v<E, C>)
            return constant(complex(1.0, 2.0)) * real;
        else
            return real;
    }
}

template <class L>
std::pair<L, L> limits(const variable_t& y) {
    if constexpr (std::is_same_v<L, P>)
        return {P::make_from_value(0.0), free_parameter("b", 2.0)};
    else
        return {constant(0.0), identity(y)};
}

// Runs `body.template operator()<N>()` for every rule size.
template <class Body>
void for_each_rule(Body&& body) {
    body.template operator()<7>();
    body.template operator()<15>();
    body.template operator()<21>();
    body.template operator()<31>();
    body.template operator()<51>();
    body.template operator()<61>();
}

}  // namespace integral_fixture
