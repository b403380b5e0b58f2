#pragma once

// Helpers of the convolution tests: operands of every kind over the user's argument, points,
// limits, and a convolution node of any class from members.
#include <complex>
#include <string>
#include <type_traits>

#include "core/integration/integral_fixture.h"
#include "ulvane/core/integration/convol_h.h"

namespace convol_fixture {

using namespace integral_fixture;

// The argument of f and g as the user writes them: a variable or a free parameter "t".
template <class Var>
Var argument() {
    if constexpr (std::is_same_v<Var, variable_t>)
        return variable_t("t");
    else
        return free_parameter("t", 0.0);
}

// The constant v of kind H.
template <class H>
H constant_of(double v) {
    if constexpr (std::is_same_v<H, P>)
        return P::make_from_value(v);
    else if constexpr (std::is_same_v<H, C>)
        return constant(complex(v, 0.0));
    else
        return constant(v);
}

// The argument itself as an operand of kind H.
template <class H, class Var>
H operand_of(const Var& t) {
    if constexpr (std::is_same_v<H, P>)
        return t;
    else if constexpr (std::is_same_v<H, C>)
        return constant(complex(1.0, 0.0)) * operand_of<R>(t);
    else if constexpr (std::is_same_v<Var, variable_t>)
        return identity(t);
    else
        return of_parameter(t);
}

// exp(-c t^2) as an operand of kind H.
template <class H, class Var>
H gaussian_of(const Var& t, double c = 1.0) {
    if constexpr (std::is_same_v<H, P>)
        return exp(P::make_from_value(-c) * t * t);
    else if constexpr (std::is_same_v<H, C>)
        return constant(complex(1.0, 0.0)) * gaussian_of<R>(t, c);
    else
        return exp(constant(-c) * operand_of<R>(t) * operand_of<R>(t));
}

// A node of class Node from members, in the handle of its kind; finite kinds over [a, b].
template <class Node>
auto convolution(const typename Node::first_type& f, const typename Node::second_type& g,
                 const typename Node::point_type& t, const typename Node::point_type& x, double a, double b,
                 const settings_t& s) {
    using L = typename Node::limit_type;
    if constexpr (Node::whole_line)
        return wrap<Node>(f, g, t, x, s.epsabs, s.epsrel, s.maxiter);
    else
        return wrap<Node>(f, g, t, x, constant_of<L>(a), constant_of<L>(b), s.epsabs, s.epsrel, s.maxiter);
}

// The value of a handle of any kind.
inline double value_of(R f) { return f.getp()->evaluate(); }
inline complex value_of(C f) { return f.getp()->evaluate(); }
inline double value_of(P p) { return p.getp()->get_value(); }

// The node behind a handle.
template <class Node, class H>
Node& node_of(H h) {
    return dynamic_cast<Node&>(*h.getp());
}

}  // namespace convol_fixture
