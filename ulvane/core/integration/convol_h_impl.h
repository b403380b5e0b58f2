/*
 * Evaluates a convolution by writing t and x - t into two hidden carriers and multiplying what f
 * and g then yield. integrate() freezes x and reads the limits, run_pass() hands the driver a
 * block integrand, and the driver calls back into samples(), which fills whole columns or goes
 * point by point through the closures. The stored x, the carriers, the scratch columns and the
 * workspace belong to the node and serve each pass in turn, so one node cannot run two evaluations
 * at once. The GPU path evaluates no samples: it writes kernel text in which the carriers are
 * bound to names.
 */
#pragma once

// Member definitions of convol_h; included by the .cpp files that instantiate the family.
#include <algorithm>
#include <cmath>
#include <complex>
#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/functor/gpu_kernels.h"
#include "ulvane/core/integration/convol_h.h"
#include "ulvane/core/integration/integrate_agk.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::integration {

namespace detail {

inline constexpr double half_pi = 1.5707963267948966;

// A new hidden carrier of the given name: a variable with a cell of its own, or a free parameter
// of value 0.
template <class Var>
Var hidden_carrier(const char* name) {
    // Each call makes a new carrier, so two nodes built through here do not write their samples
    // into the same place. It is marked invisible because it is internal to the integral, not a
    // quantity the user supplied.
    if constexpr (std::is_same_v<Var, variable_t>) {
        variable_t carrier(name);
        carrier.set_visible(false);
        return carrier;
    } else {
        parameter_t carrier = parameter_t::make_from_name(name);
        carrier.getp()->set_visible(false);
        return carrier;
    }
}

// A sample's value of a carrier: into the cell, or as a raw parameter value with its
// value-changed event.
inline void store(const variable_t& carrier, double value) { carrier.set_value(value); }
inline void store(parameter_t& carrier, double value) { carrier.getp()->set_raw_value(value, false); }

inline double point_value(const variable_t& x) { return x.value(); }
// Takes the parameter points; for a variable_t, overload resolution prefers the plain function
// above.
template <class H>
auto point_value(const H& h) {
    return quad_members::value_of(h);
}

// The limits of the whole line are no members to copy.
template <class Lim>
Lim copied_limit(const Lim& limit) {
    // The branch is chosen at compile time, so quad_members::copied is not instantiated for
    // whole_line_t.
    if constexpr (std::is_same_v<Lim, whole_line_t>)
        return limit;
    else
        return quad_members::copied(limit);
}

// The identity under which the GPU text binds a carrier.
inline const void* gpu_key(const variable_t& v) { return v.identity(); }
// The key is the address of the parameter object, so a binding is found only by operands that hold
// this very object. Relinking f and g to the carriers is what makes them match.
inline const void* gpu_key(const parameter_t& p) { return p.getp(); }

// The GPU text of a point, a limit or an operand.
inline void emit_gpu_operand(std::ostream& out, functor::gpu_codegen_context_t& context, const variable_t& v) {
    functor::emit_gpu_variable(out, context, v);
}
inline void emit_gpu_operand(std::ostream& out, functor::gpu_codegen_context_t& context, const parameter_t& p) {
    functor::emit_gpu_parameter(out, context, p);
}
inline void emit_gpu_operand(std::ostream& out, functor::gpu_codegen_context_t& context, const functor_t<double>& f) {
    f.getp()->emit_gpu_code(out, context);
}
template <class H>
std::string gpu_text(functor::gpu_codegen_context_t& context, const H& h) {
    // The expression is collected in a string first, so that a caller can place it after any
    // statements the operand adds to the context while it is being written.
    std::ostringstream text;
    emit_gpu_operand(text, context, h);
    return text.str();
}

// The real and imaginary part of f g by the plain formula.
inline double product_re(const std::complex<double>& f, const std::complex<double>& g) {
    // With f = 1 + 2i and g = 3 + 4i this gives 3 - 8 = -5, and product_im gives 6 + 4 = 10. The
    // closures and the block path share both functions, so they treat infinities and NaNs alike,
    // without the special handling std::complex multiplication may add.
    return f.real() * g.real() - f.imag() * g.imag();
}
inline double product_im(const std::complex<double>& f, const std::complex<double>& g) {
    return f.imag() * g.real() + f.real() * g.imag();
}

inline constexpr const char* gpu_whole_line_refusal =
    "GPU JIT: ulv.convolution() with infinite limits is not supported on GPU. Use ulv.convolution() with finite "
    "limits and maxiter=0 instead.";

}  // namespace detail

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::convol_h() {
    // Binding is possible with empty handles because the closures capture only this and read f and
    // g when called.
    bind_closures();
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::convol_h(
    const T& f, const K2& g, const Var& argument, const Var& x, const Lim& lower, const Lim& upper, setting_t epsabs,
    setting_t epsrel, setting_t maxiter) requires(!std::is_same_v<Lim, whole_line_t>)
    : convol_h(from_members, f, g, argument, x, lower, upper, std::move(epsabs), std::move(epsrel),
               std::move(maxiter)) {}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::convol_h(
    const T& f, const K2& g, const Var& argument, const Var& x, setting_t epsabs, setting_t epsrel,
    setting_t maxiter) requires(std::is_same_v<Lim, whole_line_t>)
    : convol_h(from_members, f, g, argument, x, Lim{}, Lim{}, std::move(epsabs), std::move(epsrel),
               std::move(maxiter)) {}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::convol_h(from_members_t, const T& f, const K2& g, const Var& argument,
                                                           const Var& x, const Lim& lower, const Lim& upper,
                                                           setting_t epsabs, setting_t epsrel, setting_t maxiter)
    : base_type(quad_members::listed_quantity(x)),
      m_f(quad_members::copied(f)),
      m_g(quad_members::copied(g)),
      m_x(x),
      m_tau(detail::hidden_carrier<Var>("Tau")),
      m_x_internal(detail::hidden_carrier<Var>("X_internal")),
      m_a(detail::copied_limit(lower)),
      m_b(detail::copied_limit(upper)),
      m_epsabs(rebuild_bound_double_setting(std::move(epsabs), 0.0, 1.0)),
      m_epsrel(rebuild_bound_double_setting(std::move(epsrel), 0.0, 1.0)),
      m_maxiter(rebuild_bound_int_setting(std::move(maxiter))) {
    // f and g arrive as functions of the same argument, but the integral needs f at t and g at x -
    // t. Each private copy is therefore pointed at its own carrier. The members were copied in the
    // initializer list, so the caller's f and g keep reading the original argument.
    quad_members::relink(m_f, argument, m_tau);
    quad_members::relink(m_g, argument, m_x_internal);
    bind_closures();
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::convol_h(const convol_h& other) : base_type(other) {
    // The carriers are declared with the share rule, so after this line the new node still holds
    // the other node's. They have to be replaced before the first sample, or both nodes would
    // overwrite each other's t and x - t.
    copy_members(*this, other);
    m_tau = detail::hidden_carrier<Var>("Tau");
    m_x_internal = detail::hidden_carrier<Var>("X_internal");
    // The copied f and g still read the other node's carriers, so those, not the original
    // argument, are the ones to replace here.
    quad_members::relink(m_f, other.m_tau, m_tau);
    quad_members::relink(m_g, other.m_x_internal, m_x_internal);
    m_epsabs = rebuild_bound_double_setting(other.m_epsabs, 0.0, 1.0);
    m_epsrel = rebuild_bound_double_setting(other.m_epsrel, 0.0, 1.0);
    m_maxiter = rebuild_bound_int_setting(other.m_maxiter);
    // The closures hold the address of their node. Copied ones would sample the other node, so
    // they are built anew.
    bind_closures();
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::~convol_h() = default;

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
double convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::abscissa(double s, double& weight) {
    weight = 1.0;
    if constexpr (whole_line) {
        // Substituting t = tan(theta) with theta = s pi / 2 gives dt = (pi / 2) / cos^2(theta) ds,
        // which is the weight. For s = 0.5, theta is pi / 4, t is 1, cos^2 is 0.5 and the weight
        // is pi. The weight grows without bound towards s = -1 and s = 1, but Gauss-Kronrod nodes
        // lie strictly inside their interval.
        const double theta = s * detail::half_pi;
        const double c = std::cos(theta);
        weight = detail::half_pi / (c * c);
        return std::tan(theta);
    }
    return s;
}

// Writes t and x - t into the carriers; returns the weight of the sample (1 on finite limits).
template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
double convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::place(double s) {
    // Has to run before f and g are read. On finite limits with a stored x of 3, s = 0.5 puts 0.5
    // into Tau and 2.5 into X_internal. The stored x is 0 until integrate() first sets it.
    double weight = 1.0;
    const double t = abscissa(s, weight);
    detail::store(m_tau, t);
    detail::store(m_x_internal, m_x_value - t);
    return weight;
}

// Real kinds evaluate f, then g; the part passes of a complex node g, then f.
template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
void convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::samples(std::size_t n, const double* s, double* y,
                                                               bool imaginary) {
    // The choice is made at compile time and needs both f and g to support blocks; if either does
    // not, both are sampled point by point.
    if constexpr (block_samples) {
        double* t = m_tau_column.get();
        double* rest = m_rest_column.get();
        double* weight = m_weights.get();
        for (std::size_t i = 0; i < n; ++i) {
            t[i] = abscissa(s[i], weight[i]);
            rest[i] = m_x_value - t[i];
        }
        // Carriers and columns are matched by position: entry 0 is Tau with the t values, entry 1
        // is X_internal with x - t. Reordering one array without the other would swap the
        // arguments of f and g.
        const variable_t carriers[] = {m_tau, m_x_internal};
        const double* const columns[] = {t, rest};
        value_type* f = m_f_block.get();
        auto* g = m_g_block.get();
        // The two conditional calls around the one for f keep the evaluation order of the point
        // closures. A complex pass evaluates both operands in full even though it keeps one part
        // of the product.
        if constexpr (complex_valued) quad_members::block_values(m_g, carriers, columns, 2, n, g);
        quad_members::block_values(m_f, carriers, columns, 2, n, f);
        if constexpr (!complex_valued) quad_members::block_values(m_g, carriers, columns, 2, n, g);
        for (std::size_t i = 0; i < n; ++i) {
            double value;
            if constexpr (complex_valued)
                value = imaginary ? detail::product_im(f[i], g[i]) : detail::product_re(f[i], g[i]);
            else
                value = f[i] * g[i];
            // Finite limits skip the multiplication altogether instead of multiplying by a weight
            // of 1.
            y[i] = whole_line ? value * weight[i] : value;
        }
    } else {
        // For a real node the imaginary closure yields 0, so both flags are valid here for each
        // kind.
        const std::function<double(double)>& point = imaginary ? m_integrand_im : m_integrand_re;
        for (std::size_t i = 0; i < n; ++i) y[i] = point(s[i]);
    }
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
void convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::bind_closures() {
    // These capture this, so they are valid only for the node that bound them and only at its
    // present address.
    m_samples_re = [this](std::size_t n, const double* s, double* y) { samples(n, s, y, false); };
    m_samples_im = [this](std::size_t n, const double* s, double* y) { samples(n, s, y, true); };
    // Generic in the product because m_integrand passes a complex value for complex nodes, while
    // the part closures pass a double.
    const auto weighted = [](auto product, double weight) { return whole_line ? product * weight : product; };
    m_integrand = [this, weighted](double s) {
        const double weight = place(s);
        // Separate statements fix the order, f before g; within a single product expression C++
        // would leave it unspecified.
        const value_type f = quad_members::value_of(m_f);
        const value_type g = quad_members::value_of(m_g);
        if constexpr (complex_valued)
            return weighted(value_type(detail::product_re(f, g), detail::product_im(f, g)), weight);
        else
            return weighted(f * g, weight);
    };
    if constexpr (complex_valued) {
        // Each part has a closure of its own because the driver integrates real-valued functions.
        // Both place the sample themselves, so the two passes may visit different abscissae.
        m_integrand_re = [this, weighted](double s) {
            const double weight = place(s);
            const value_type g = quad_members::value_of(m_g);
            const value_type f = quad_members::value_of(m_f);
            return weighted(detail::product_re(f, g), weight);
        };
        m_integrand_im = [this, weighted](double s) {
            const double weight = place(s);
            const value_type g = quad_members::value_of(m_g);
            const value_type f = quad_members::value_of(m_f);
            return weighted(detail::product_im(f, g), weight);
        };
    } else {
        m_integrand_re = [this](double s) { return m_integrand(s); };
        // A real integrand has no imaginary part, yet the sample is still placed and f and g are
        // still evaluated, so the carriers end up holding s just as after a real sample.
        m_integrand_im = [this](double s) {
            place(s);
            quad_members::value_of(m_f);
            quad_members::value_of(m_g);
            return 0.0;
        };
    }
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
void convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::visit_variables(std::function<void(variable_t&)> visitor,
                                                                       bool all) {
    // Compiled only for variable points, since a parameter cannot be given to this visitor. The
    // visitor is moved in the last call, after its use here.
    if constexpr (std::is_same_v<Var, variable_t>)
        if (m_x.visible() || all) visitor(m_x);
    layer_type::visit_variables(std::move(visitor), all);
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
void convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::iterate_children(
    std::function<void(entity_interface_type*)> visitor, int depth) {
    // f and g carry visit_rule::none, so this call passes over them and the two below are what
    // reaches them. Giving them another rule while keeping those calls would visit them twice. The
    // visitor is used three times and so is not moved.
    visit_member_entities(*this, visitor, depth);
    m_f.visit_entities(visitor, depth);
    m_g.visit_entities(visitor, depth);
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
auto convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::integrate() -> value_type {
    return this->evaluate_guarded([&] {
        // Read once, before any sample, so that x - t uses the same x throughout, including both
        // passes of a complex node.
        m_x_value = detail::point_value(m_x);
        if constexpr (whole_line) {
            // The whole line is integrated over s in (-1, 1); abscissa() maps each s to t.
            return integrate_at(-1.0, 1.0);
        } else {
            // Separate statements make sure the lower limit is evaluated first; as two function
            // arguments their order would be unspecified.
            const double lower = quad_members::value_of(m_a);
            const double upper = quad_members::value_of(m_b);
            return integrate_at(lower, upper);
        }
    });
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
double convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::run_pass(const block_integrand_t& integrand, double lower,
                                                                  double upper, double& abserr, bool& ok,
                                                                  std::string& message) {
    const double epsabs = m_epsabs.get_double_value();
    const double epsrel = m_epsrel.get_double_value();
    // Widened with its sign: a negative limit turns into a large count, which the driver caps.
    const auto limit = static_cast<std::size_t>(static_cast<std::int64_t>(m_maxiter.get_int_value()));
    // The outcome comes back through abserr, ok and message, and the workspace is reused, so
    // passes have to run one after another.
    return integrate_agk<Rule>(integrand, lower, upper, epsabs, epsrel, limit, m_workspace, abserr, ok, message);
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
auto convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::integrate_at(double lower, double upper) -> value_type {
    if constexpr (complex_valued) {
        // Each pass gets its own status, so the imaginary one cannot overwrite a failure of the
        // real one before join_parts sees both. The imaginary pass runs even when the real one
        // reports a numerical failure, and each pass subdivides the interval to suit its own part.
        pass_status_t re_pass, im_pass;
        const double re = run_pass(m_samples_re, lower, upper, re_pass.abserr, re_pass.ok, re_pass.message);
        const double im = run_pass(m_samples_im, lower, upper, im_pass.abserr, im_pass.ok, im_pass.message);
        this->join_parts(re_pass, im_pass);
        return {re, im};
    } else {
        // With a single pass there is nothing to combine, so the driver writes straight into the
        // node's status.
        return run_pass(m_samples_re, lower, upper, this->m_abserr, this->m_ok, this->m_message);
    }
}

template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
void convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::emit_gpu_integral(
    std::ostream& out, functor::gpu_codegen_context_t& context) const {
    // Tested at compile time, so a refused kind contains no call to emit_finite.
    if constexpr (whole_line)
        throw_ulvane_exc(detail::gpu_whole_line_refusal);
    else if constexpr (complex_valued)
        throw_ulvane_exc(complex_gpu_refusal);
    else
        emit_finite(out, context);
}

// The carriers are bound while the limits, f and g are written, and the bindings they had
// before are restored on every way out. Reversed limits are written in order, and the integral
// then takes the sign of the reversal, as the host's does.
template <class Base, class T, class K2, class Var, class Lim, class Rule, class Workspace>
void convol_h<Base, T, K2, Var, Lim, Rule, Workspace>::emit_finite(std::ostream& out,
                                                                   functor::gpu_codegen_context_t& context) const {
    // Explicit instantiation compiles this member for the refused kinds too, and gpu_text has no
    // operand overload for whole_line_t or a complex functor. The guard leaves their body empty.
    if constexpr (!whole_line && !complex_valued) {
        using context_t = functor::gpu_codegen_context_t;
        context.require_gk_rule(points);
        // The locals written below take this name as their suffix, so integrals nested in one
        // kernel stay apart only as long as these names differ.
        const std::string tau = context.make_tau_name();
        const std::string rule = "gk" + std::to_string(points);
        const std::string xvar = "_cv_x_" + tau;
        // x lies outside the integral, so its text is produced before the carriers are bound and
        // sees only the enclosing bindings.
        const std::string xtext = detail::gpu_text(context, m_x);
        const context_t::scoped_binding tau_binding(context, detail::gpu_key(m_tau), tau);
        // The parentheses keep the difference whole wherever g places it: a factor 2 gives 2 * (x
        // - t), not 2 * x - t.
        const context_t::scoped_binding xi_binding(context, detail::gpu_key(m_x_internal),
                                                   "(" + xvar + " - " + tau + ")");
        const std::string lower = detail::gpu_text(context, m_a);
        const std::string upper = detail::gpu_text(context, m_b);
        // Fetched after x and the limits were rendered, so any statements they needed already
        // precede the declarations that use their texts.
        std::ostream& s = context.current_statements();
        s << "        float " << xvar << " = " << xtext << ";\n";
        const int maxiter = m_maxiter.get_int_value();
        const std::string sg = "_sg_" + tau;
        // A maxiter of 0 asks for one application of the rule over the whole interval, written as
        // a plain loop with no error estimate.
        if (maxiter == 0) {
            const std::string ll = "_ll_" + tau, hl = "_hl_" + tau, ctr = "_ctr_" + tau, hw = "_hw_" + tau,
                              acc = "_acc_" + tau, j = "_j_" + tau;
            // Limits 2 and 0 give a sign of -1 and are swapped to 0 and 2, so the centre and the
            // half-width are both 1. The sign is taken before the swap, which would otherwise hide
            // the reversal. Clamping each node with fminf and fmaxf keeps single-precision
            // rounding from pushing it outside the limits.
            s << "        float " << ll << " = " << lower << ";\n"
              << "        float " << hl << " = " << upper << ";\n"
              << "        float " << sg << " = " << hl << " < " << ll << " ? -1.0f : 1.0f;\n"
              << "        if (" << hl << " < " << ll << ") { float _sw = " << ll << "; " << ll << " = " << hl << "; "
              << hl << " = _sw; }\n"
              << "        float " << ctr << " = (" << ll << " + " << hl << ") * 0.5f;\n"
              << "        float " << hw << " = (" << hl << " - " << ll << ") * 0.5f;\n"
              << "        float " << acc << " = 0.0f;\n"
              << "        for (int " << j << " = 0; " << j << " < " << points << "; ++" << j << ") {\n"
              << "            float " << tau << " = fmaxf(" << ll << ", fminf(" << hl << ", " << ctr << " + " << hw
              << " * " << rule << "_xgk_full[" << j << "]));\n";
            std::ostringstream statements;
            std::string ftext, gtext;
            {
                // Statements that f and g need may use the loop's tau, so they are captured here
                // and written inside the loop body. s was obtained before the capture and still
                // refers to the enclosing statements.
                const context_t::statement_capture capture(context, statements);
                ftext = detail::gpu_text(context, m_f);
                gtext = detail::gpu_text(context, m_g);
            }
            s << statements.str() << "            " << acc << " += " << rule << "_wgk_full[" << j << "] * (" << ftext
              << ") * (" << gtext << ");\n"
              << "        }\n"
              << "        " << acc << " *= " << hw << ";\n"
              << "        " << acc << " *= " << sg << ";\n";
            // Only the variable's name goes out as the expression; the loop that computes it is
            // already among the statements.
            out << acc;
            return;
        }
        const float epsrel = static_cast<float>(m_epsrel.get_double_value());
        const float epsabs = static_cast<float>(m_epsabs.get_double_value());
        const std::string lo = "_lo_" + tau, hi = "_hi_" + tau;
        // The limits are stored in locals because each is named three times: in the sign, in fminf
        // and in fmaxf.
        s << "        float " << lo << " = " << lower << ";\n"
          << "        float " << hi << " = " << upper << ";\n"
          << "        float " << sg << " = " << hi << " < " << lo << " ? -1.0f : 1.0f;\n";
        // Run by the loop writer while the carrier bindings are still in scope, so f and g come
        // out in terms of tau.
        const auto integrand = [this, &context](std::ostream& w) {
            const std::string ftext = detail::gpu_text(context, m_f);
            const std::string gtext = detail::gpu_text(context, m_g);
            w << "(" << ftext << ") * (" << gtext << ")";
        };
        // The result text is held back because the sign has to be applied to it before it is
        // passed on. It must name something assignable, as it becomes the left side of *=. The
        // depth given to the loop is capped at 16, so a maxiter of 100 becomes 16 while 5 stays 5.
        std::ostringstream result;
        functor::emit_gpu_adaptive_gk_loop(result, context, tau, rule, points, std::min(maxiter, 16), epsabs, epsrel,
                                           "fminf(" + lo + ", " + hi + ")", "fmaxf(" + lo + ", " + hi + ")", integrand);
        s << "        " << result.str() << " *= " << sg << ";\n";
        out << result.str();
    }
}

}  // namespace ulvane::core::integration
