#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ulvane/core/entities/abc_math_parameter_h.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::derivative {

namespace detail {

// The slot through which the node's value is asked for, handed over to the node's
// `differentiate`. A functor node visits its members linearly and, differentiating with respect
// to a variable, visits that variable first (when it is visible or all are asked for).
template <class Base, class Node>
class numderiv_layer_h;

template <class F, class Node>
class numderiv_layer_h<functor::abc_functor_h<F>, Node> : public functor::linear_visits_h<functor::abc_functor_h<F>> {
    using visits_type = functor::linear_visits_h<functor::abc_functor_h<F>>;

public:
    numderiv_layer_h() = default;
    // A visible variable of differentiation starts the node's own variable list.
    explicit numderiv_layer_h(const variable_t& quantity)
        : visits_type(integration::quad_members::listed_quantity(quantity)) {}
    explicit numderiv_layer_h(const parameter_t&) {}
    numderiv_layer_h(const numderiv_layer_h&) = default;

    typename F::value_type evaluate() override { return static_cast<Node&>(*this).differentiate(); }
    void visit_variables(std::function<void(variable_t&)> visitor, bool all) override {
        if constexpr (std::is_same_v<typename Node::quantity_type, variable_t>) {
            variable_t& quantity = static_cast<Node&>(*this).quantity_member();
            if (quantity.visible() || all) visitor(quantity);
        }
        visits_type::visit_variables(std::move(visitor), all);
    }
};

template <class P, class Node>
class numderiv_layer_h<entities::abc_math_parameter_h<P>, Node> : public entities::abc_math_parameter_h<P> {
public:
    numderiv_layer_h() = default;
    explicit numderiv_layer_h(const parameter_t&) {}
    numderiv_layer_h(const numderiv_layer_h&) = default;

    // The node is never a const object: only this interface slot is const.
    double get_value() const override { return const_cast<Node&>(static_cast<const Node&>(*this)).differentiate(); }
};

}  // namespace detail

// The first, second or third derivative (Order) of the expression T (functor_t<double>,
// functor_t<std::complex<double>> or parameter_t) with respect to Var (variable_t or
// parameter_t), by central differences around the current value of the quantity, over the
// node base Base (abc_functor_h<F> or abc_math_parameter_h<parameter_t>).
//
// The node's copy of the expression reads a hidden proxy of its own in place of the quantity,
// which the node only reads: a variable of no name with a cell of its own, or a free parameter
// "__numderiv_internal" set with notification (101 at every point). On request (the bool
// setting, or a maximum error above 0) the difference is repeated with half the step and the
// error estimated; an estimate that the maximum does not bound is refused. A functor over a
// variable is sampled at the whole stencil (both stencils for an estimate) as one block.
//
// Members in order of declaration, saving and loading (after the base part): the expression,
// the quantity, the proxy, the two settings; the last estimate is neither saved nor copied. A
// copy has a deep copy of the expression relinked to a new proxy, the same quantity and the
// same setting objects. The expression is the only child. Differentiating with respect to a
// visible variable, the node lists that variable among its own (array evaluation sets it per
// point).
template <int Order, class Base, class T, class Var>
class numderivh_h final
    : public member_handler_h<numderivh_h<Order, Base, T, Var>,
                              detail::numderiv_layer_h<Base, numderivh_h<Order, Base, T, Var>>, Base> {
    using layer_type = detail::numderiv_layer_h<Base, numderivh_h>;
    using base_type = member_handler_h<numderivh_h, layer_type, Base>;

public:
    static_assert(Order >= 1 && Order <= 3, "a numerical derivative is of order 1, 2 or 3");
    using value_type = functor::operand_value_t<T>;
    using expression_type = T;
    using quantity_type = Var;
    static constexpr int order = Order;
    using typename Base::entity_interface_type;

    // The registry's default instance: empty handles (default variables), estimate 0.
    numderivh_h();
    // The derivative of `expression` with respect to `quantity` (a variable, or a free
    // parameter), shared with the caller; the settings are taken as they are.
    numderivh_h(const T& expression, const Var& quantity, setting_t estimate_error, setting_t max_error);
    numderivh_h(const numderivh_h& other);
    numderivh_h& operator=(const numderivh_h&) = delete;
    ~numderivh_h() override;

    numderivh_h* clone() const override { return new numderivh_h(*this); }

    // The derivative at the current value of the quantity.
    value_type differentiate();

    const T& expression() const { return m_func; }
    const Var& quantity() const { return m_var; }
    Var& quantity_member() { return m_var; }
    const Var& proxy() const { return m_internal; }
    // The error estimate of the last evaluation, 0 when none was made.
    double error() const { return m_error; }

private:
    // The expression at x[0, n) into f, the proxy moved to each in turn: a functor over a
    // variable as one block through the block path.
    void values(std::size_t n, const double* x, value_type* f);

    T m_func;
    Var m_var;
    Var m_internal;
    setting_t m_estimate_error;
    setting_t m_max_error;
    double m_error = 0.0;

public:
    // The record order; the quantity is shared and the proxy made afresh by every copy, and
    // neither is a child. The last estimate is neither copied nor saved.
    using self = numderivh_h;
    using members = member_list<member<&self::m_func>, member<&self::m_var, copy_rule::share, visit_rule::none>,
                                member<&self::m_internal, copy_rule::share, visit_rule::none>,
                                member<&self::m_estimate_error>, member<&self::m_max_error>>;
};

// The family in registration order, one row X(class, registered name); the class is spelled out
// for the explicit instantiations (which cannot name an alias).
#define ULVANE_NUMDERIV_CLASS(order, base, T, V) ::ulvane::core::derivative::numderivh_h<order, base, T, V>
#define ULVANE_NUMDERIV_ORDERS(X, base, T, V, word)                       \
    X(ULVANE_NUMDERIV_CLASS(1, base, T, V), "numderiv_" word "_handler")  \
    X(ULVANE_NUMDERIV_CLASS(2, base, T, V), "numderiv2_" word "_handler") \
    X(ULVANE_NUMDERIV_CLASS(3, base, T, V), "numderiv3_" word "_handler")
#define ULVANE_NUMDERIV_REAL ::ulvane::core::functor_t<double>
#define ULVANE_NUMDERIV_COMPLEX ::ulvane::core::functor_t<::std::complex<double>>
#define ULVANE_NUMDERIV_CLASSES(X)                                                                                \
    ULVANE_NUMDERIV_ORDERS(X, ::ulvane::core::functor::abc_functor_h<ULVANE_NUMDERIV_REAL>, ULVANE_NUMDERIV_REAL, \
                           ::ulvane::core::variable_t, "fv")                                                      \
    ULVANE_NUMDERIV_ORDERS(X, ::ulvane::core::functor::abc_functor_h<ULVANE_NUMDERIV_COMPLEX>,                    \
                           ULVANE_NUMDERIV_COMPLEX, ::ulvane::core::variable_t, "fv_cplx")                        \
    ULVANE_NUMDERIV_ORDERS(X, ::ulvane::core::entities::abc_math_parameter_h<::ulvane::core::parameter_t>,        \
                           ::ulvane::core::parameter_t, ::ulvane::core::parameter_t, "p")                         \
    ULVANE_NUMDERIV_ORDERS(X, ::ulvane::core::functor::abc_functor_h<ULVANE_NUMDERIV_REAL>, ULVANE_NUMDERIV_REAL, \
                           ::ulvane::core::parameter_t, "fp")

template <int Order>
using numderiv_fv_h = numderivh_h<Order, functor::abc_functor_h<functor_t<double>>, functor_t<double>, variable_t>;
template <int Order>
using numderiv_fv_cplx_h = numderivh_h<Order, functor::abc_functor_h<functor_t<std::complex<double>>>,
                                       functor_t<std::complex<double>>, variable_t>;
template <int Order>
using numderiv_p_h = numderivh_h<Order, entities::abc_math_parameter_h<parameter_t>, parameter_t, parameter_t>;
template <int Order>
using numderiv_fp_h = numderivh_h<Order, functor::abc_functor_h<functor_t<double>>, functor_t<double>, parameter_t>;

#define ULVANE_NUMDERIV_EXTERN(type, name) extern template class type;
ULVANE_NUMDERIV_CLASSES(ULVANE_NUMDERIV_EXTERN)
#undef ULVANE_NUMDERIV_EXTERN

}  // namespace ulvane::core::derivative
