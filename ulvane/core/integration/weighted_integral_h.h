#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <type_traits>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/integration/agk_h.h"
#include "ulvane/core/integration/block_integrand.h"
#include "ulvane/core/integration/gk_storage.h"
#include "ulvane/core/integration/integration_workspace_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::integration {

// The weighted integral of an integrand T times a weight Fn (the same type: functor_t<double>,
// functor_t<std::complex<double>> or parameter_t) over a quantity Var (variable_t or
// parameter_t) from a lower to an upper limit Lim (parameter_t or functor_t<double>), with the
// rule Rule (gk_storage<N>) and the driver integrate_agk. Base is abc_quad_f_h<F> for a functor
// node and abc_quad_p_h<parameter_t> for a parameter expression.
//
// The node keeps the caller's quantity, never writing it, and integrates over a hidden carrier
// "__wi_tau" of its own (a variable with a cell of its own, or a free parameter) that its copies
// of the integrand and the weight read. Each sample stores the abscissa into the carrier (a
// parameter with its value-changed event), evaluates the integrand and then the weight (the
// weight first for a complex product), and returns the product; the last abscissa stays. Functors
// over a variable are sampled a whole rule application (both halves of a bisected interval) at a
// time instead, the two blocks in the same order, and multiplied point by point. A
// complex product is integrated by parts, the real part first, in the one workspace; each part
// meets the tolerances on its own.
//
// Members in declaration order, which is also the order of saving and loading (after the base
// part): integrand, weight, quantity, carrier, lower and upper limit, the settings epsabs, epsrel
// (doubles) and maxiter (int). A copy has deep copies of the integrand and the weight relinked to
// a fresh carrier, the caller's quantity shared, the limits by their copy rule, new bounded
// settings ([0, 1] for the tolerances, [0, 1000] for maxiter) of the source's names and values, a
// cleared status, and closures, block scratch and a workspace of its own. The children are the lower limit, the
// upper limit, the integrand and the weight.
template <class Base, class T, class Fn, class Var, class Lim, class Rule, class Workspace>
class weighted_integral_h final
    : public member_handler_h<weighted_integral_h<Base, T, Fn, Var, Lim, Rule, Workspace>,
                              detail::agk_layer_h<Base, weighted_integral_h<Base, T, Fn, Var, Lim, Rule, Workspace>>,
                              Base> {
    using layer_type = detail::agk_layer_h<Base, weighted_integral_h>;
    using base_type = member_handler_h<weighted_integral_h, layer_type, Base>;
    static_assert(std::is_same_v<T, Fn>, "the integrand and the weight are of one type");

public:
    using value_type = functor::operand_value_t<T>;
    using integrand_type = T;
    using quantity_type = Var;
    using limit_type = Lim;
    using rule_type = Rule;
    using typename Base::entity_interface_type;
    static constexpr bool complex_integrand = std::is_same_v<value_type, std::complex<double>>;
    static constexpr const char* complex_gpu_refusal = "GPU JIT does not support complex weighted integration handlers";
    static constexpr const char* carrier_name = "__wi_tau";

    // The registry's default instance: empty handles and settings, default variables.
    weighted_integral_h();
    // The integral of `integrand` times `weight` over `quantity` (a variable, or a free
    // parameter), which the node's deep copies of both no longer read: they read the hidden
    // carrier instead. The limits follow their copy rule; the settings become bounded settings
    // of their names and values, failing as the bounded-setting factory does.
    weighted_integral_h(const T& integrand, const Fn& weight, const Var& quantity, const Lim& lower, const Lim& upper,
                        const setting_t& epsabs, const setting_t& epsrel, const setting_t& maxiter);
    weighted_integral_h(const weighted_integral_h& other);
    weighted_integral_h& operator=(const weighted_integral_h&) = delete;
    ~weighted_integral_h() override;

    weighted_integral_h* clone() const override { return new weighted_integral_h(*this); }
    // The caller's variable first when all are asked for (it is bound by the integral, so no
    // argument of the node), then the base's visit; a node over a parameter has only the base's.
    void visit_variables(std::function<void(variable_t&)> visitor, bool all) override;
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;

    // The integral at the current values: the lower then the upper limit, epsabs, epsrel and
    // maxiter read once, then the driver. A numerical failure is reported in the status only; a
    // success leaves no message; an exception leaves the status not ok with its text, and
    // passes on.
    value_type integrate();
    // The kernel text of a real integral over functors: the fixed rule for maxiter 0, else the
    // adaptive loop; the integrand times the weight at the abscissa bound to the carrier.
    void emit_gpu_integral(std::ostream& out, functor::gpu_codegen_context_t& context) const;

    const T& integrand() const { return m_integrand; }
    const Fn& weight() const { return m_weight; }
    const Var& quantity() const { return m_variable; }
    const Var& carrier() const { return m_internal_variable; }
    const Lim& lower() const { return m_lower_limit; }
    const Lim& upper() const { return m_upper_limit; }

private:
    value_type product(double t);
    // The real (imaginary) parts of the products at t[0, n) into y.
    void products(std::size_t n, const double* t, double* y, bool imaginary);
    void bind_closures();
    void relink_to_carrier(const Var& from);
    std::complex<double> integrate_by_parts(double a, double b, double epsabs, double epsrel, std::size_t limit);

    T m_integrand;
    Fn m_weight;
    Var m_variable;
    Var m_internal_variable;
    Lim m_lower_limit;
    Lim m_upper_limit;
    setting_t m_epsabs;
    setting_t m_epsrel;
    setting_t m_maxiter;
    block_integrand_t m_real_parts;
    block_integrand_t m_imag_parts;
    functor::block_buffer<value_type> m_integrand_block;
    functor::block_buffer<value_type> m_weight_block;
    Workspace m_workspace;

public:
    // The record order; the integrand and the weight are visited after the limits, by hand.
    using self = weighted_integral_h;
    using members = member_list<member<&self::m_integrand, copy_rule::deep, visit_rule::none>,
                                member<&self::m_weight, copy_rule::deep, visit_rule::none>,
                                member<&self::m_variable, copy_rule::share, visit_rule::none>,
                                member<&self::m_internal_variable, copy_rule::share, visit_rule::none>,
                                member<&self::m_lower_limit>, member<&self::m_upper_limit>, member<&self::m_epsabs>,
                                member<&self::m_epsrel>, member<&self::m_maxiter>>;
};

// The class of one kind of the family for the rule size N, spelled out for the explicit
// instantiations and registrations (which cannot name an alias).
#define ULVANE_WINT_CLASS(base, T, V, L, N)                                                         \
    ::ulvane::core::integration::weighted_integral_h<::ulvane::core::integration::base, T, T, V, L, \
                                                     ::ulvane::core::integration::gk_storage<N>,    \
                                                     ::ulvane::core::integration::integration_workspace_t<1000>>
#define ULVANE_WINT_F_V_LIMF(N) \
    ULVANE_WINT_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, ULVANE_AGK_VARIABLE, ULVANE_AGK_REAL, N)
#define ULVANE_WINT_F_V_LIMP(N) \
    ULVANE_WINT_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, ULVANE_AGK_VARIABLE, ULVANE_AGK_PARAMETER, N)
#define ULVANE_WINT_F_P_LIMF(N) \
    ULVANE_WINT_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, ULVANE_AGK_PARAMETER, ULVANE_AGK_REAL, N)
#define ULVANE_WINT_F_P_LIMP(N) \
    ULVANE_WINT_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, N)
#define ULVANE_WINT_CF_V_LIMF(N) \
    ULVANE_WINT_CLASS(abc_quad_f_h<ULVANE_AGK_COMPLEX>, ULVANE_AGK_COMPLEX, ULVANE_AGK_VARIABLE, ULVANE_AGK_REAL, N)
#define ULVANE_WINT_CF_V_LIMP(N)                                                                                       \
    ULVANE_WINT_CLASS(abc_quad_f_h<ULVANE_AGK_COMPLEX>, ULVANE_AGK_COMPLEX, ULVANE_AGK_VARIABLE, ULVANE_AGK_PARAMETER, \
                      N)
#define ULVANE_WINT_P(N)                                                                              \
    ULVANE_WINT_CLASS(abc_quad_p_h<ULVANE_AGK_PARAMETER>, ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, \
                      ULVANE_AGK_PARAMETER, N)

// The family in registration order, one row X(kind, registered name before the rule size, N);
// each name ends in the rule size and "_h".
#define ULVANE_WINT_CLASSES(X)                                       \
    ULVANE_AGK_ALL_RULES(X, ULVANE_WINT_F_V_LIMF, "wint_f_v_limf_s") \
    ULVANE_AGK_ALL_RULES(X, ULVANE_WINT_F_V_LIMP, "wint_f_v_limp_s") \
    ULVANE_AGK_ALL_RULES(X, ULVANE_WINT_F_P_LIMF, "wint_f_p_limf_s") \
    ULVANE_AGK_ALL_RULES(X, ULVANE_WINT_F_P_LIMP, "wint_f_p_limp_s") \
    X(ULVANE_WINT_CF_V_LIMF, "wint_cf_v_limf_s", 15)                 \
    X(ULVANE_WINT_CF_V_LIMP, "wint_cf_v_limp_s", 15)                 \
    ULVANE_AGK_ALL_RULES(X, ULVANE_WINT_P, "wint_p_s")

template <std::size_t N>
using wint_f_v_limf_h = ULVANE_WINT_F_V_LIMF(N);
template <std::size_t N>
using wint_f_v_limp_h = ULVANE_WINT_F_V_LIMP(N);
template <std::size_t N>
using wint_f_p_limf_h = ULVANE_WINT_F_P_LIMF(N);
template <std::size_t N>
using wint_f_p_limp_h = ULVANE_WINT_F_P_LIMP(N);
using wint_cf_v_limf_h = ULVANE_WINT_CF_V_LIMF(15);
using wint_cf_v_limp_h = ULVANE_WINT_CF_V_LIMP(15);
template <std::size_t N>
using wint_p_h = ULVANE_WINT_P(N);

#define ULVANE_WINT_EXTERN(kind, prefix, N) extern template class kind(N);
ULVANE_WINT_CLASSES(ULVANE_WINT_EXTERN)
#undef ULVANE_WINT_EXTERN

}  // namespace ulvane::core::integration
