#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <type_traits>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/integration/abc_quad_f_h.h"
#include "ulvane/core/integration/abc_quad_p_h.h"
#include "ulvane/core/integration/block_integrand.h"
#include "ulvane/core/integration/gk_storage.h"
#include "ulvane/core/integration/integration_workspace_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::integration {

namespace detail {

// The layer between a quadrature base and a Gauss-Kronrod node: the slot through which the
// node's value is asked for (a functor's evaluate, a parameter's get_value), which hands over to
// the node's `integrate`, and the GPU slot, which hands a real node's text over to its
// `emit_gpu_integral` and refuses a complex one with the node's `complex_gpu_refusal`. Functor
// nodes visit their members linearly.
template <class Base, class Node>
class agk_layer_h;

template <class F, class Node>
class agk_layer_h<abc_quad_f_h<F>, Node> : public functor::linear_visits_h<abc_quad_f_h<F>> {
public:
    using functor::linear_visits_h<abc_quad_f_h<F>>::linear_visits_h;
    typename F::value_type evaluate() override { return static_cast<Node&>(*this).integrate(); }
    void emit_gpu_code(std::ostream& out, functor::gpu_codegen_context_t& context) const override {
        if constexpr (std::is_same_v<typename F::value_type, std::complex<double>>)
            throw_ulvane_exc(Node::complex_gpu_refusal);
        else
            static_cast<const Node&>(*this).emit_gpu_integral(out, context);
    }
};

template <class P, class Node>
class agk_layer_h<abc_quad_p_h<P>, Node> : public abc_quad_p_h<P> {
public:
    // Integrates at every call. The node is never a const object: only this interface slot is const.
    double get_value() const override { return const_cast<Node&>(static_cast<const Node&>(*this)).integrate(); }
};

}  // namespace detail

// The adaptive Gauss-Kronrod integral of the integrand T (functor_t<double>,
// functor_t<std::complex<double>> or parameter_t) over a quantity Var (variable_t or parameter_t)
// from a lower to an upper limit Lim (parameter_t or functor_t<double>), with the rule Rule
// (gk_storage<N>) and the driver integrate_agk. Base is abc_quad_f_h<F> for a functor node and
// abc_quad_p_h<parameter_t> for a parameter expression.
//
// The quantity of integration is the node's own and hidden: a variable with a cell of its own,
// or a free parameter, which every occurrence inside the node's copy of the integrand shares.
// Each integrand sample stores the abscissa into it (a parameter silently) and evaluates the
// integrand; the last abscissa stays. An integrand functor over a variable is evaluated a whole
// rule application (both halves of a bisected interval) at a time, as one block through the block
// path; the others a sample at a time. A complex integrand is integrated by parts, the real part
// first, in the one workspace.
//
// Members in declaration order, which is also the order of saving and loading (after the base
// part): integrand, quantity, lower and upper limit, the settings epsabs, epsrel (doubles) and
// maxiter (int); the two adaptors, the block scratch and the workspace are neither copied nor
// saved. A copy has a deep copy of the integrand relinked to a fresh hidden quantity of the same
// name, the limits by their copy rule, the same setting objects and a cleared status. The children are the lower
// limit, the upper limit and the integrand.
template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
class agk_h final
    : public member_handler_h<agk_h<Base, T, Var, Lim, Rule, Workspace>,
                              detail::agk_layer_h<Base, agk_h<Base, T, Var, Lim, Rule, Workspace>>, Base> {
    using layer_type = detail::agk_layer_h<Base, agk_h>;
    using base_type = member_handler_h<agk_h, layer_type, Base>;

public:
    using value_type = functor::operand_value_t<T>;
    using integrand_type = T;
    using quantity_type = Var;
    using limit_type = Lim;
    using rule_type = Rule;
    using typename Base::entity_interface_type;
    static constexpr bool complex_integrand = std::is_same_v<value_type, std::complex<double>>;
    static constexpr const char* complex_gpu_refusal = "GPU JIT does not support complex AGK integration handlers";

    // The registry's default instance: empty handles, a default variable, a cleared status.
    agk_h();
    // The integral of `integrand` over `quantity` (a variable, or a free parameter), which the
    // node's deep copy of the integrand no longer reads: it reads a hidden quantity of the same
    // name instead. The limits follow their copy rule; the settings are taken as they are.
    agk_h(const T& integrand, const Var& quantity, const Lim& lower, const Lim& upper, setting_t epsabs,
          setting_t epsrel, setting_t maxiter);
    agk_h(const agk_h& other);
    agk_h& operator=(const agk_h&) = delete;
    ~agk_h() override;

    agk_h* clone() const override { return new agk_h(*this); }
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The record; then a loaded integration parameter is replaced, in the integrand too, by a
    // hidden copy of its own, so that it is shared with nothing outside the node.
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

    // The integral at the current values: settings read (maxiter, epsrel, epsabs), the upper
    // then the lower limit, then the driver. A numerical failure is reported in the status only;
    // an exception leaves the status not ok with its text, and passes on.
    value_type integrate();
    // The kernel text of a real integral over functors: the fixed rule for maxiter 0, else the
    // adaptive loop; the integrand's text at the abscissa bound to the hidden quantity. Only the
    // functor layer calls it, and it refuses complex integrands before.
    void emit_gpu_integral(std::ostream& out, functor::gpu_codegen_context_t& context) const;

    const T& integrand() const { return m_integrand; }
    const Var& quantity() const { return m_variable; }
    const Lim& lower() const { return m_lower; }
    const Lim& upper() const { return m_upper; }

private:
    value_type sample(double x);
    // The real (imaginary) parts of the integrand at x[0, n) into y.
    void samples(std::size_t n, const double* x, double* y, bool imaginary);
    void bind_adaptors();
    double run_pass(const block_integrand_t& f, double& abserr, bool& ok, std::string& message);
    std::complex<double> integrate_by_parts();

    T m_integrand;
    Var m_variable;
    Lim m_lower;
    Lim m_upper;
    setting_t m_epsabs;
    setting_t m_epsrel;
    setting_t m_maxiter;
    block_integrand_t m_samples_real;
    block_integrand_t m_samples_imag;
    functor::block_buffer<value_type> m_block_values;
    Workspace m_workspace;

public:
    // The record order, after the base's versioned part; the integrand is visited after the
    // limits, by hand, the settings after the base's (by depth) at every depth, and the hidden
    // quantity is made afresh by every copy.
    using self = agk_h;
    using members =
        member_list<member<&self::m_integrand, copy_rule::deep, visit_rule::none>,
                    member<&self::m_variable, copy_rule::share, visit_rule::none>, member<&self::m_lower>,
                    member<&self::m_upper>, member<&self::m_epsabs>, member<&self::m_epsrel>, member<&self::m_maxiter>>;
};

// The class of one kind of the family for the rule size N, spelled out for the explicit
// instantiations and registrations (which cannot name an alias).
#define ULVANE_AGK_CLASS(base, T, V, L, N)                                         \
    ::ulvane::core::integration::agk_h<::ulvane::core::integration::base, T, V, L, \
                                       ::ulvane::core::integration::gk_storage<N>, \
                                       ::ulvane::core::integration::integration_workspace_t<1000>>
#define ULVANE_AGK_REAL ::ulvane::core::functor_t<double>
#define ULVANE_AGK_COMPLEX ::ulvane::core::functor_t<::std::complex<double>>
#define ULVANE_AGK_PARAMETER ::ulvane::core::parameter_t
#define ULVANE_AGK_VARIABLE ::ulvane::core::variable_t
#define ULVANE_AGK_P(N)                                                                              \
    ULVANE_AGK_CLASS(abc_quad_p_h<ULVANE_AGK_PARAMETER>, ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, \
                     ULVANE_AGK_PARAMETER, N)
#define ULVANE_AGK_F_V_LIMF(N) \
    ULVANE_AGK_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, ULVANE_AGK_VARIABLE, ULVANE_AGK_REAL, N)
#define ULVANE_AGK_F_V_LIMP(N) \
    ULVANE_AGK_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, ULVANE_AGK_VARIABLE, ULVANE_AGK_PARAMETER, N)
#define ULVANE_AGK_CF_V_LIMP(N) \
    ULVANE_AGK_CLASS(abc_quad_f_h<ULVANE_AGK_COMPLEX>, ULVANE_AGK_COMPLEX, ULVANE_AGK_VARIABLE, ULVANE_AGK_PARAMETER, N)
#define ULVANE_AGK_F_P_LIMF(N) \
    ULVANE_AGK_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, ULVANE_AGK_PARAMETER, ULVANE_AGK_REAL, N)
#define ULVANE_AGK_F_P_LIMP(N) \
    ULVANE_AGK_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, N)

// The family in registration order, one row X(kind, registered name before the rule size, N).
#define ULVANE_AGK_ALL_RULES(X, kind, prefix) \
    X(kind, prefix, 7)                        \
    X(kind, prefix, 15) X(kind, prefix, 21) X(kind, prefix, 31) X(kind, prefix, 51) X(kind, prefix, 61)
#define ULVANE_AGK_CLASSES(X)                                      \
    ULVANE_AGK_ALL_RULES(X, ULVANE_AGK_P, "agk_p_s")               \
    ULVANE_AGK_ALL_RULES(X, ULVANE_AGK_F_V_LIMF, "agk_f_v_limf_s") \
    ULVANE_AGK_ALL_RULES(X, ULVANE_AGK_F_V_LIMP, "agk_f_v_limp_s") \
    X(ULVANE_AGK_CF_V_LIMP, "agk_cf_v_limp_s", 15)                 \
    ULVANE_AGK_ALL_RULES(X, ULVANE_AGK_F_P_LIMF, "agk_f_p_limf_s") \
    ULVANE_AGK_ALL_RULES(X, ULVANE_AGK_F_P_LIMP, "agk_f_p_limp_s")

template <std::size_t N>
using agk_p_h = ULVANE_AGK_P(N);
template <std::size_t N>
using agk_f_v_limf_h = ULVANE_AGK_F_V_LIMF(N);
template <std::size_t N>
using agk_f_v_limp_h = ULVANE_AGK_F_V_LIMP(N);
using agk_cf_v_limp_h = ULVANE_AGK_CF_V_LIMP(15);
template <std::size_t N>
using agk_f_p_limf_h = ULVANE_AGK_F_P_LIMF(N);
template <std::size_t N>
using agk_f_p_limp_h = ULVANE_AGK_F_P_LIMP(N);

#define ULVANE_AGK_EXTERN(kind, prefix, N) extern template class kind(N);
ULVANE_AGK_CLASSES(ULVANE_AGK_EXTERN)
#undef ULVANE_AGK_EXTERN

}  // namespace ulvane::core::integration
