/*
 * Integrates a product of two expressions by moving one private carrier that both copies read. The
 * constructors copy the expressions, create the carrier, relink the copies to it and bind the
 * closures. integrate() then reads the limits and settings and hands a closure to the driver,
 * which calls back through products() for sample values. Real and imaginary passes share the
 * carrier, the block buffers and the workspace, so one node can run only one evaluation at a time.
 */
#pragma once

// Member definitions of weighted_integral_h; included by the .cpp files that instantiate the
// family.
#include <complex>
#include <ostream>
#include <sstream>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/functor/abc_functor_i.h"
#include "ulvane/core/integration/agk_gpu_text.h"
#include "ulvane/core/integration/integrate_agk.h"
#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/integration/weighted_integral_h.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::integration {

namespace detail {

// Moves the carrier to t: a store into the cell, or a raw-value store that tells the carrier's
// listeners (the integrand's and the weight's nodes) of the change.
inline void place_abscissa(const variable_t& carrier, double t) { carrier.set_value(t); }
inline void place_abscissa(parameter_t& carrier, double t) { carrier.getp()->set_raw_value(t, false); }

inline double weighted_product(double f, double w) { return f * w; }
// Written out by components, so infinities and NaN simply follow this formula. For example, (1 +
// 2i)(3 + 4i) gives 3 - 8 = -5 and 6 + 4 = 10, that is -5 + 10i.
inline std::complex<double> weighted_product(std::complex<double> f, std::complex<double> w) {
    return {f.real() * w.real() - f.imag() * w.imag(), f.imag() * w.real() + f.real() * w.imag()};
}

}  // namespace detail

#define ULVANE_WINT_TEMPLATE template <class Base, class T, class Fn, class Var, class Lim, class Rule, class Workspace>
#define ULVANE_WINT_SELF weighted_integral_h<Base, T, Fn, Var, Lim, Rule, Workspace>

// The closures hold nothing but this, so members filled in later are picked up by the next
// evaluation without binding again.
ULVANE_WINT_TEMPLATE
ULVANE_WINT_SELF::weighted_integral_h() { bind_closures(); }

ULVANE_WINT_TEMPLATE
ULVANE_WINT_SELF::weighted_integral_h(const T& integrand, const Fn& weight, const Var& quantity, const Lim& lower,
                                      const Lim& upper, const setting_t& epsabs, const setting_t& epsrel,
                                      const setting_t& maxiter)
    : m_integrand(quad_members::copied(integrand)),
      m_weight(quad_members::copied(weight)),
      m_variable(quantity),
      m_internal_variable(quad_members::fresh_hidden_as(quantity, carrier_name)),
      m_lower_limit(quad_members::copied(lower)),
      m_upper_limit(quad_members::copied(upper)),
      m_epsabs(rebuild_bound_double_setting(epsabs, 0.0, 1.0)),
      m_epsrel(rebuild_bound_double_setting(epsrel, 0.0, 1.0)),
      m_maxiter(rebuild_bound_int_setting(maxiter)) {
    // The initializers above never dereference the quantity when making the carrier, so an empty
    // parameter gets as far as this check and is refused here, before any relinking.
    quad_members::require_free(quantity, "weighted integral");
    // Until this call the copies still read the caller's quantity. The search matches by value
    // cell or identity, so it must be given the caller's own handle and not the carrier.
    relink_to_carrier(quantity);
    bind_closures();
}

ULVANE_WINT_TEMPLATE
ULVANE_WINT_SELF::weighted_integral_h(const weighted_integral_h& other) : base_type(other) {
    // This shares the other node's carrier for the moment. The next two lines must follow in this
    // order: first a new carrier, then the relinking from the other's carrier to it. Without them,
    // sampling one node would move the abscissa of the other.
    copy_members(*this, other);
    m_internal_variable = quad_members::fresh_hidden_as(other.m_internal_variable, carrier_name);
    relink_to_carrier(other.m_internal_variable);
    m_epsabs = rebuild_bound_double_setting(other.m_epsabs, 0.0, 1.0);
    m_epsrel = rebuild_bound_double_setting(other.m_epsrel, 0.0, 1.0);
    m_maxiter = rebuild_bound_int_setting(other.m_maxiter);
    // The closures are not in the member list and capture this, so each node binds its own; a
    // copied closure would sample the source node.
    bind_closures();
}

ULVANE_WINT_TEMPLATE
ULVANE_WINT_SELF::~weighted_integral_h() = default;

// Reads m_internal_variable as the target, so the new carrier has to be in place before the call.
// Empty expressions, or an empty parameter as `from`, are left alone.
ULVANE_WINT_TEMPLATE
void ULVANE_WINT_SELF::relink_to_carrier(const Var& from) {
    quad_members::relink(m_integrand, from, m_internal_variable);
    quad_members::relink(m_weight, from, m_internal_variable);
}

ULVANE_WINT_TEMPLATE
auto ULVANE_WINT_SELF::product(double t) -> value_type {
    detail::place_abscissa(m_internal_variable, t);
    if constexpr (complex_integrand) {
        // The weight is read first here, and the block path in products() keeps the same order.
        const std::complex<double> w = quad_members::value_of(m_weight);
        return detail::weighted_product(quad_members::value_of(m_integrand), w);
    } else {
        // The named local fixes the order, integrand before weight; C++ leaves the evaluation
        // order of function arguments unspecified.
        const double f = quad_members::value_of(m_integrand);
        return detail::weighted_product(f, quad_members::value_of(m_weight));
    }
}

// Computes the full product at every point and keeps one part of it, so a complex integral
// evaluates both expressions anew in each pass. With f = 1 + 2i and w = 3 + 4i the real pass
// stores -5 and the imaginary pass 10. On the block path n may not exceed functor::block_capacity.
ULVANE_WINT_TEMPLATE
void ULVANE_WINT_SELF::products(std::size_t n, const double* t, double* y, bool imaginary) {
    const auto part = [imaginary](value_type v) { return imaginary ? std::imag(v) : std::real(v); };
    if constexpr (quad_members::samples_blocks<T, Var>) {
        value_type* w = m_weight_block.get();
        value_type* f = m_integrand_block.get();
        if constexpr (complex_integrand) quad_members::block_values(m_weight, m_internal_variable, n, t, w);
        quad_members::block_values(m_integrand, m_internal_variable, n, t, f);
        if constexpr (!complex_integrand) quad_members::block_values(m_weight, m_internal_variable, n, t, w);
        for (std::size_t i = 0; i < n; ++i) y[i] = part(detail::weighted_product(f[i], w[i]));
    } else {
        for (std::size_t i = 0; i < n; ++i) y[i] = part(product(t[i]));
    }
}

ULVANE_WINT_TEMPLATE
void ULVANE_WINT_SELF::bind_closures() {
    m_real_parts = [this](std::size_t n, const double* t, double* y) { products(n, t, y, false); };
    m_imag_parts = [this](std::size_t n, const double* t, double* y) { products(n, t, y, true); };
}

ULVANE_WINT_TEMPLATE
void ULVANE_WINT_SELF::visit_variables(std::function<void(variable_t&)> visitor, bool all) {
    // The integration variable is bound by the integral, not one of its arguments: only a visit
    // of all variables (a renaming) reaches it.
    if constexpr (std::is_same_v<Var, variable_t>) {
        if (all) visitor(m_variable);
    }
    layer_type::visit_variables(std::move(visitor), all);
}

ULVANE_WINT_TEMPLATE
void ULVANE_WINT_SELF::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    // The integrand and the weight are marked visit_rule::none, so this call passes them over and
    // the two lines below place them after the limits.
    visit_member_entities(*this, visitor, depth);
    m_integrand.visit_entities(visitor, depth);
    m_weight.visit_entities(visitor, depth);
}

ULVANE_WINT_TEMPLATE
auto ULVANE_WINT_SELF::integrate() -> value_type {
    // The limits and settings are read inside the guard too, so an exception from a limit also
    // ends up in the status.
    return this->evaluate_guarded([this]() -> value_type {
        const double a = quad_members::value_of(m_lower_limit);
        const double b = quad_members::value_of(m_upper_limit);
        const double epsabs = m_epsabs.get_double_value();
        const double epsrel = m_epsrel.get_double_value();
        // A negative limit turns into a large unsigned one, which the driver caps at its capacity.
        const auto limit = static_cast<std::size_t>(m_maxiter.get_int_value());
        if constexpr (complex_integrand)
            return integrate_by_parts(a, b, epsabs, epsrel, limit);
        else
            return integrate_agk<Rule>(m_real_parts, a, b, epsabs, epsrel, limit, m_workspace, this->m_abserr,
                                       this->m_ok, this->m_message);
    });
}

ULVANE_WINT_TEMPLATE
std::complex<double> ULVANE_WINT_SELF::integrate_by_parts(double a, double b, double epsabs, double epsrel,
                                                          std::size_t limit) {
    // The driver writes its outcome through references, so each pass needs a status of its own or
    // the second would overwrite the first. The imaginary pass runs even when the real one has
    // failed.
    pass_status_t re_pass, im_pass;
    const double re = integrate_agk<Rule>(m_real_parts, a, b, epsabs, epsrel, limit, m_workspace, re_pass.abserr,
                                          re_pass.ok, re_pass.message);
    const double im = integrate_agk<Rule>(m_imag_parts, a, b, epsabs, epsrel, limit, m_workspace, im_pass.abserr,
                                          im_pass.ok, im_pass.message);
    // Error estimates of 3e-9 and 4e-9 combine to 5e-9. join_parts may append to the message, and
    // so relies on evaluate_guarded having cleared it.
    this->join_parts(re_pass, im_pass);
    return {re, im};
}

ULVANE_WINT_TEMPLATE
void ULVANE_WINT_SELF::emit_gpu_integral(std::ostream& out, functor::gpu_codegen_context_t& context) const {
    // Real integrands over functors only; the functor layer refuses complex ones before.
    if constexpr (std::is_same_v<T, functor_t<double>>) {
        // The quantity is identified by the carrier, not by the caller's variable, because the
        // carrier is what the integrand and weight copies refer to.
        const gk_gpu_integral_t integral{
            .points = static_cast<int>(Rule::points),
            .quantity = gpu_identity(m_internal_variable),
            .epsabs = m_epsabs,
            .epsrel = m_epsrel,
            .maxiter = m_maxiter,
            .write_lower = [&](std::ostream& s) { emit_gpu_limit(s, context, m_lower_limit); },
            .write_upper = [&](std::ostream& s) { emit_gpu_limit(s, context, m_upper_limit); },
            .write_integrand =
                [&](std::ostream& s) {
                    std::ostringstream integrand, weight;
                    m_integrand.getp()->emit_gpu_code(integrand, context);
                    m_weight.getp()->emit_gpu_code(weight, context);
                    // The parentheses keep sums whole: x + 1 and y + 2 become (x + 1) * (y + 2).
                    s << "(" << integrand.str() << ") * (" << weight.str() << ")";
                },
            .bracketed = true,
        };
        emit_gpu_gk_integral(out, context, integral);
    } else {
        throw_ulvane_exc(complex_gpu_refusal);
    }
}

#undef ULVANE_WINT_SELF
#undef ULVANE_WINT_TEMPLATE

}  // namespace ulvane::core::integration
