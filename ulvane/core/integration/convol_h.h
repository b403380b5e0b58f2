#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <vector>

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
#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::integration {

// The limit type of the convolutions over the whole line: no limits at all.
struct whole_line_t {};

namespace detail {

// The value slot of agk_layer_h, and for functor nodes the node's own GPU text, which refuses the
// whole line before it refuses a complex node.
template <class Base, class Node>
class convol_layer_h : public agk_layer_h<Base, Node> {
public:
    convol_layer_h() = default;
    // A parameter expression has no variables to list.
    explicit convol_layer_h(const std::vector<variable_t>&) {}
};

template <class F, class Node>
class convol_layer_h<abc_quad_f_h<F>, Node> : public agk_layer_h<abc_quad_f_h<F>, Node> {
public:
    using agk_layer_h<abc_quad_f_h<F>, Node>::agk_layer_h;
    void emit_gpu_code(std::ostream& out, functor::gpu_codegen_context_t& context) const override {
        static_cast<const Node&>(*this).emit_gpu_integral(out, context);
    }
};

}  // namespace detail

// The convolution (f * g)(x) = integral of f(t) g(x - t) dt over [a, b], or over the whole line
// through t = tan(s pi / 2), s in (-1, 1), when Lim is whole_line_t (convol_inf_h). T and K2 are
// the kinds of f and g (functor_t<double>, functor_t<std::complex<double>> or parameter_t), Var
// that of the point x and of the two hidden carriers (variable_t or parameter_t), Lim that of
// the limits (parameter_t or functor_t<double>), Rule the rule gk_storage<N>. Base is
// abc_quad_f_h<F> for a functor node and abc_quad_p_h<parameter_t> for a parameter expression.
//
// f reads the hidden carrier "Tau", g the hidden carrier "X_internal"; each sample writes t and
// x - t into them (a parameter carrier with its value-changed event) and evaluates f, then g. The
// carriers keep the last sample. Functors f and g over variables are sampled a whole rule
// application (both halves of a bisected interval) at a time instead: a block of f and one of g
// over the columns of t and x - t, in the same order, multiplied point by point. A complex node integrates the real
// part, then the imaginary part, in the one workspace, and combines their status.
//
// Members in declaration order, which is the record order after the base part: f, g, x, Tau,
// X_internal, the lower and the upper limit (finite kinds), epsabs, epsrel (doubles in [0, 1]) and
// maxiter (an int in [0, 1000]); the closures, the block scratch, the stored x and the workspace
// are neither copied nor saved. A copy deep-copies f, g and functor limits, copies parameter limits and a parameter x
// by the parameter copy rule (an expression x is cloned, so that worker copies share no node that
// evaluation writes), shares a variable x's cell, makes fresh hidden carriers that its f and g
// read, rebuilds the settings as bounded settings of its own, and starts with a cleared status.
// The children are the lower limit, the upper limit, f and g. A visible variable x is one of the
// node's variables, in its collected list too, so that array evaluation writes it.
template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
class convol_h final
    : public member_handler_h<convol_h<Base, T, K2, Var, Lim, Rule, Workspace>,
                              detail::convol_layer_h<Base, convol_h<Base, T, K2, Var, Lim, Rule, Workspace>>, Base> {
    using layer_type = detail::convol_layer_h<Base, convol_h>;
    using base_type = member_handler_h<convol_h, layer_type, Base>;

public:
    using value_type = functor::operand_value_t<T>;
    using first_type = T;
    using second_type = K2;
    using point_type = Var;
    using limit_type = Lim;
    using typename Base::entity_interface_type;
    static constexpr bool whole_line = std::is_same_v<Lim, whole_line_t>;
    static constexpr bool complex_valued = std::is_same_v<value_type, std::complex<double>>;
    static constexpr int points = static_cast<int>(Rule::points);

    // The registry's default instance: empty handles, default variables, a cleared status.
    convol_h();
    // The convolution of f and g, functions of `argument` (a variable, or a free parameter), at
    // x: the node's deep copies of f and g read the hidden carriers instead of `argument`. The
    // limits follow their copy rule; the settings are rebuilt as bounded settings.
    convol_h(const T& f, const K2& g, const Var& argument, const Var& x, const Lim& lower, const Lim& upper,
             setting_t epsabs, setting_t epsrel, setting_t maxiter) requires(!std::is_same_v<Lim, whole_line_t>);
    convol_h(const T& f, const K2& g, const Var& argument, const Var& x, setting_t epsabs, setting_t epsrel,
             setting_t maxiter) requires(std::is_same_v<Lim, whole_line_t>);
    convol_h(const convol_h& other);
    convol_h& operator=(const convol_h&) = delete;
    ~convol_h() override;

    convol_h* clone() const override { return new convol_h(*this); }
    // A variable x first (when visible, or all are asked for), then the base's visit.
    void visit_variables(std::function<void(variable_t&)> visitor, bool all) override;
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;

    // The convolution at the current values: x, the lower then the upper limit, epsabs, epsrel
    // and maxiter, then the driver. A numerical failure is reported in the status only; an
    // exception leaves the status not ok with its text, and passes on.
    value_type integrate();
    // The single-precision text of a real finite node; the others refuse.
    void emit_gpu_integral(std::ostream& out, functor::gpu_codegen_context_t& context) const;
    static constexpr const char* complex_gpu_refusal =
        "GPU JIT does not support complex convolution integration handlers";

    const T& first() const { return m_f; }
    const K2& second() const { return m_g; }
    const Var& point() const { return m_x; }
    const Var& tau() const { return m_tau; }
    const Var& x_internal() const { return m_x_internal; }
    double stored_point() const { return m_x_value; }
    // The integrand closure: f(t) g(x - t) at the stored x, times the weight on the whole line.
    const std::function<value_type(double)>& integrand() const { return m_integrand; }

private:
    struct from_members_t {};
    static constexpr from_members_t from_members{};
    convol_h(from_members_t, const T& f, const K2& g, const Var& argument, const Var& x, const Lim& lower,
             const Lim& upper, setting_t epsabs, setting_t epsrel, setting_t maxiter);

    static constexpr bool block_samples = quad_members::samples_blocks<T, Var> && quad_members::samples_blocks<K2, Var>;

    // The abscissa t of the sample s and its weight (1 on finite limits).
    static double abscissa(double s, double& weight);
    double place(double s);
    // The real (imaginary) parts of the integrand at s[0, n) into y.
    void samples(std::size_t n, const double* s, double* y, bool imaginary);
    void bind_closures();
    double run_pass(const block_integrand_t& integrand, double lower, double upper, double& abserr, bool& ok,
                    std::string& message);
    value_type integrate_at(double lower, double upper);
    void emit_finite(std::ostream& out, functor::gpu_codegen_context_t& context) const;

    T m_f;
    K2 m_g;
    Var m_x;
    Var m_tau;
    Var m_x_internal;
    [[no_unique_address]] Lim m_a{};
    [[no_unique_address]] Lim m_b{};
    setting_t m_epsabs;
    setting_t m_epsrel;
    setting_t m_maxiter;
    std::function<value_type(double)> m_integrand;
    std::function<double(double)> m_integrand_re;
    std::function<double(double)> m_integrand_im;
    block_integrand_t m_samples_re;
    block_integrand_t m_samples_im;
    functor::block_buffer<double> m_tau_column;
    functor::block_buffer<double> m_rest_column;
    functor::block_buffer<double> m_weights;
    functor::block_buffer<value_type> m_f_block;
    functor::block_buffer<functor::operand_value_t<K2>> m_g_block;
    double m_x_value = 0.0;
    Workspace m_workspace;

    // Recorded in list order after the base's versioned part. f and g are visited after the
    // limits, by hand; x and the carriers are no children, and the carriers are made afresh by
    // every copy; the settings are visited after the base's (by depth) at every depth. x follows its type's rule: a
    // variable shares its cell, a parameter is copied by the parameter copy rule.
    using f_member = member<&convol_h::m_f, copy_rule::deep, visit_rule::none>;
    using g_member = member<&convol_h::m_g, copy_rule::deep, visit_rule::none>;
    using x_member = member<&convol_h::m_x, member_detail::default_copy<Var>, visit_rule::none>;
    using tau_member = member<&convol_h::m_tau, copy_rule::share, visit_rule::none>;
    using xi_member = member<&convol_h::m_x_internal, copy_rule::share, visit_rule::none>;

public:
    using self = convol_h;
    using members = std::conditional_t<
        whole_line,
        member_list<f_member, g_member, x_member, tau_member, xi_member, member<&self::m_epsabs>,
                    member<&self::m_epsrel>, member<&self::m_maxiter>>,
        member_list<f_member, g_member, x_member, tau_member, xi_member, member<&self::m_a>, member<&self::m_b>,
                    member<&self::m_epsabs>, member<&self::m_epsrel>, member<&self::m_maxiter>>>;
};

// The whole-line template, named as its own.
template <class Base, class T, class K2, class Var, class Rule, class Workspace>
using convol_inf_h = convol_h<Base, T, K2, Var, whole_line_t, Rule, Workspace>;

// The class of one kind for the rule size N, spelled out for the instantiations and registrations.
#define ULVANE_CONVOL_CLASS(base, T, K2, V, L, N)                                         \
    ::ulvane::core::integration::convol_h<::ulvane::core::integration::base, T, K2, V, L, \
                                          ::ulvane::core::integration::gk_storage<N>,     \
                                          ::ulvane::core::integration::integration_workspace_t<1000>>
#define ULVANE_CONVOL_WHOLE_LINE ::ulvane::core::integration::whole_line_t
#define ULVANE_CONVOL_REAL_NODE(G, V, L, N) \
    ULVANE_CONVOL_CLASS(abc_quad_f_h<ULVANE_AGK_REAL>, ULVANE_AGK_REAL, G, V, L, N)
#define ULVANE_CONVOL_F_F_V_F(N) ULVANE_CONVOL_REAL_NODE(ULVANE_AGK_REAL, ULVANE_AGK_VARIABLE, ULVANE_AGK_REAL, N)
#define ULVANE_CONVOL_F_F_V_P(N) ULVANE_CONVOL_REAL_NODE(ULVANE_AGK_REAL, ULVANE_AGK_VARIABLE, ULVANE_AGK_PARAMETER, N)
#define ULVANE_CONVOL_F_F_P_F(N) ULVANE_CONVOL_REAL_NODE(ULVANE_AGK_REAL, ULVANE_AGK_PARAMETER, ULVANE_AGK_REAL, N)
#define ULVANE_CONVOL_F_F_P_P(N) ULVANE_CONVOL_REAL_NODE(ULVANE_AGK_REAL, ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, N)
#define ULVANE_CONVOL_F_P_P_F(N) ULVANE_CONVOL_REAL_NODE(ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, ULVANE_AGK_REAL, N)
#define ULVANE_CONVOL_F_P_P_P(N) \
    ULVANE_CONVOL_REAL_NODE(ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, N)
#define ULVANE_CONVOL_CF_CF_V_P(N)                                                                                     \
    ULVANE_CONVOL_CLASS(abc_quad_f_h<ULVANE_AGK_COMPLEX>, ULVANE_AGK_COMPLEX, ULVANE_AGK_COMPLEX, ULVANE_AGK_VARIABLE, \
                        ULVANE_AGK_PARAMETER, N)
#define ULVANE_CONVOL_P(N)                                                                              \
    ULVANE_CONVOL_CLASS(abc_quad_p_h<ULVANE_AGK_PARAMETER>, ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, \
                        ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, N)
#define ULVANE_CONVOL_INF_F_F_V(N) \
    ULVANE_CONVOL_REAL_NODE(ULVANE_AGK_REAL, ULVANE_AGK_VARIABLE, ULVANE_CONVOL_WHOLE_LINE, N)
#define ULVANE_CONVOL_INF_F_P_P(N) \
    ULVANE_CONVOL_REAL_NODE(ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, ULVANE_CONVOL_WHOLE_LINE, N)
#define ULVANE_CONVOL_INF_CF_CF_V(N)                                                                                   \
    ULVANE_CONVOL_CLASS(abc_quad_f_h<ULVANE_AGK_COMPLEX>, ULVANE_AGK_COMPLEX, ULVANE_AGK_COMPLEX, ULVANE_AGK_VARIABLE, \
                        ULVANE_CONVOL_WHOLE_LINE, N)
#define ULVANE_CONVOL_INF_P(N)                                                                          \
    ULVANE_CONVOL_CLASS(abc_quad_p_h<ULVANE_AGK_PARAMETER>, ULVANE_AGK_PARAMETER, ULVANE_AGK_PARAMETER, \
                        ULVANE_AGK_PARAMETER, ULVANE_CONVOL_WHOLE_LINE, N)

// The family in registration order, one row X(kind, registered name before the rule size, N).
#define ULVANE_CONVOL_CLASSES(X)                                           \
    X(ULVANE_CONVOL_F_F_V_F, "convol_f_f_v_f_s", 7)                        \
    ULVANE_AGK_ALL_RULES(X, ULVANE_CONVOL_F_F_V_P, "convol_f_f_v_p_s")     \
    ULVANE_AGK_ALL_RULES(X, ULVANE_CONVOL_F_F_P_F, "convol_f_f_p_f_s")     \
    X(ULVANE_CONVOL_F_F_V_F, "convol_f_f_v_f_s", 15)                       \
    X(ULVANE_CONVOL_CF_CF_V_P, "convol_cf_cf_v_p_s", 15)                   \
    X(ULVANE_CONVOL_F_F_V_F, "convol_f_f_v_f_s", 21)                       \
    X(ULVANE_CONVOL_F_F_V_F, "convol_f_f_v_f_s", 31)                       \
    X(ULVANE_CONVOL_F_F_V_F, "convol_f_f_v_f_s", 51)                       \
    X(ULVANE_CONVOL_F_F_V_F, "convol_f_f_v_f_s", 61)                       \
    ULVANE_AGK_ALL_RULES(X, ULVANE_CONVOL_F_P_P_P, "convol_f_p_p_p_s")     \
    ULVANE_AGK_ALL_RULES(X, ULVANE_CONVOL_F_F_P_P, "convol_f_f_p_p_s")     \
    ULVANE_AGK_ALL_RULES(X, ULVANE_CONVOL_F_P_P_F, "convol_f_p_p_f_s")     \
    ULVANE_AGK_ALL_RULES(X, ULVANE_CONVOL_P, "convol_p_s")                 \
    X(ULVANE_CONVOL_INF_F_F_V, "convol_inf_f_f_v_s", 7)                    \
    X(ULVANE_CONVOL_INF_F_F_V, "convol_inf_f_f_v_s", 15)                   \
    X(ULVANE_CONVOL_INF_CF_CF_V, "convol_inf_cf_cf_v_s", 15)               \
    X(ULVANE_CONVOL_INF_F_F_V, "convol_inf_f_f_v_s", 21)                   \
    X(ULVANE_CONVOL_INF_F_F_V, "convol_inf_f_f_v_s", 31)                   \
    X(ULVANE_CONVOL_INF_F_F_V, "convol_inf_f_f_v_s", 51)                   \
    X(ULVANE_CONVOL_INF_F_F_V, "convol_inf_f_f_v_s", 61)                   \
    ULVANE_AGK_ALL_RULES(X, ULVANE_CONVOL_INF_F_P_P, "convol_inf_f_p_p_s") \
    ULVANE_AGK_ALL_RULES(X, ULVANE_CONVOL_INF_P, "convol_inf_p_s")

template <std::size_t N>
using convol_f_f_v_f_h = ULVANE_CONVOL_F_F_V_F(N);
template <std::size_t N>
using convol_f_f_v_p_h = ULVANE_CONVOL_F_F_V_P(N);
template <std::size_t N>
using convol_f_f_p_f_h = ULVANE_CONVOL_F_F_P_F(N);
template <std::size_t N>
using convol_f_f_p_p_h = ULVANE_CONVOL_F_F_P_P(N);
template <std::size_t N>
using convol_f_p_p_f_h = ULVANE_CONVOL_F_P_P_F(N);
template <std::size_t N>
using convol_f_p_p_p_h = ULVANE_CONVOL_F_P_P_P(N);
using convol_cf_cf_v_p_h = ULVANE_CONVOL_CF_CF_V_P(15);
template <std::size_t N>
using convol_p_h = ULVANE_CONVOL_P(N);
template <std::size_t N>
using convol_inf_f_f_v_h = ULVANE_CONVOL_INF_F_F_V(N);
template <std::size_t N>
using convol_inf_f_p_p_h = ULVANE_CONVOL_INF_F_P_P(N);
using convol_inf_cf_cf_v_h = ULVANE_CONVOL_INF_CF_CF_V(15);
template <std::size_t N>
using convol_inf_p_h = ULVANE_CONVOL_INF_P(N);

#define ULVANE_CONVOL_EXTERN(kind, prefix, N) extern template class kind(N);
ULVANE_CONVOL_CLASSES(ULVANE_CONVOL_EXTERN)
#undef ULVANE_CONVOL_EXTERN

}  // namespace ulvane::core::integration
