/*
 * Evaluates an adaptive Gauss-Kronrod node, copies and loads it, and hands over its GPU text.
 * integrate calls run_pass once for a real integrand and twice for a complex one; run_pass reads
 * settings and limits and starts the driver, which gets its values through an adaptor and samples.
 * Each sample writes the hidden quantity, so the integrand has to read that very quantity, which
 * is why the constructors relink it. The workspace, the block buffer and the hidden quantity
 * belong to the node, so two integrations of one node must not overlap.
 */
#pragma once

// Member definitions of agk_h; included by the .cpp files that instantiate the family.
#include <algorithm>
#include <cmath>
#include <complex>
#include <exception>
#include <memory>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/abc_functor_i.h"
#include "ulvane/core/integration/agk_gpu_text.h"
#include "ulvane/core/integration/agk_h.h"
#include "ulvane/core/integration/integrate_agk.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::integration {

namespace detail {

// A stored integration parameter may be shared with anything else the archive holds; the node
// integrates over a hidden copy of its whole state instead, which only its integrand reads.
template <class T>
void take_private(T&, variable_t&) {}
// Overload resolution on the quantity's type picks this version for parameters; a loaded variable
// goes to the empty one above and stays as it is.
template <class T>
void take_private(T& integrand, parameter_t& quantity) {
    // An empty handle has nothing to clone, and a parameter that is not independent stays as
    // loaded.
    if (quantity.empty() || !quantity.getp()->is_independent()) return;
    parameter_t own(std::unique_ptr<parameter_t::implementation_type>(quantity.getp()->clone()));
    own.getp()->set_visible(false);
    // The old parameter is the key by which its occurrences are found, so quantity may be replaced
    // only after this call.
    quad_members::relink(integrand, quantity, own);
    quantity = std::move(own);
}

}  // namespace detail

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
agk_h<Base, T, Var, Lim, Rule, Workspace>::agk_h() {
    // A later load fills the members of this same object, so the closures bound here remain valid.
    bind_adaptors();
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
agk_h<Base, T, Var, Lim, Rule, Workspace>::agk_h(const T& integrand, const Var& quantity, const Lim& lower,
                                                 const Lim& upper, setting_t epsabs, setting_t epsrel,
                                                 setting_t maxiter)
    : m_integrand(quad_members::copied(integrand)),
      m_variable(quad_members::fresh_hidden(quantity)),
      m_lower(quad_members::copied(lower)),
      m_upper(quad_members::copied(upper)),
      m_epsabs(std::move(epsabs)),
      m_epsrel(std::move(epsrel)),
      m_maxiter(std::move(maxiter)) {
    // The check is made on the caller's quantity, because m_variable is already the node's own.
    quad_members::require_free(quantity, "adaptive Gauss-Kronrod integral");
    quad_members::relink(m_integrand, quantity, m_variable);
    bind_adaptors();
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
agk_h<Base, T, Var, Lim, Rule, Workspace>::agk_h(const agk_h& other) : base_type(other) {
    // After this call m_variable is still the source's quantity and the copied integrand reads it.
    // The next two lines part the copy from the source; otherwise evaluating one node would move
    // the abscissa of the other.
    copy_members(*this, other);
    m_variable = quad_members::fresh_hidden(other.m_variable);
    quad_members::relink(m_integrand, other.m_variable, m_variable);
    // The closures capture this, so the source's closures would sample the source's integrand; the
    // copy binds its own.
    bind_adaptors();
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
agk_h<Base, T, Var, Lim, Rule, Workspace>::~agk_h() = default;

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
auto agk_h<Base, T, Var, Lim, Rule, Workspace>::sample(double x) -> value_type {
    // The abscissa has to be stored before the evaluation, since the integrand takes its argument
    // from the quantity and not from a parameter of the call.
    quad_members::set_abscissa(m_variable, x);
    return quad_members::value_of(m_integrand);
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
void agk_h<Base, T, Var, Lim, Rule, Workspace>::samples(std::size_t n, const double* x, double* y, bool imaginary) {
    // Complex blocks need a buffer because y holds doubles, while real blocks are written straight
    // into y. The real block branch can ignore imaginary, since integrate uses the imaginary
    // adaptor for complex integrands only.
    if constexpr (quad_members::samples_blocks<T, Var> && complex_integrand) {
        std::complex<double>* values = m_block_values.get();
        quad_members::block_values(m_integrand, m_variable, n, x, values);
        for (std::size_t i = 0; i < n; ++i) y[i] = imaginary ? values[i].imag() : values[i].real();
    } else if constexpr (quad_members::samples_blocks<T, Var>) {
        quad_members::block_values(m_integrand, m_variable, n, x, y);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const value_type value = sample(x[i]);
            y[i] = imaginary ? std::imag(value) : std::real(value);
        }
    }
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
void agk_h<Base, T, Var, Lim, Rule, Workspace>::bind_adaptors() {
    m_samples_real = [this](std::size_t n, const double* x, double* y) { samples(n, x, y, false); };
    m_samples_imag = [this](std::size_t n, const double* x, double* y) { samples(n, x, y, true); };
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
void agk_h<Base, T, Var, Lim, Rule, Workspace>::iterate_children(std::function<void(entity_interface_type*)> visitor,
                                                                 int depth) {
    // The record order puts the integrand first, but visitors get it after the limits, so it is
    // left out of the member visit and added by hand.
    visit_member_entities(*this, visitor, depth);
    m_integrand.visit_entities(visitor, depth);
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
void agk_h<Base, T, Var, Lim, Rule, Workspace>::load(serialization::input_archive_t& ar, std::uint32_t version) {
    // The whole record has to be in place first: take_private clones the loaded parameter and
    // relinks the loaded integrand.
    base_type::load(ar, version);
    detail::take_private(m_integrand, m_variable);
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
void agk_h<Base, T, Var, Lim, Rule, Workspace>::emit_gpu_integral(std::ostream& out,
                                                                  functor::gpu_codegen_context_t& context) const {
    // A constraint on the declaration would be cleaner, but some compilers instantiate constrained
    // members in explicit instantiations all the same.
    if constexpr (std::is_same_v<T, functor_t<double>>) {
        // The texts are passed as callbacks because the integrand may be rendered only once the
        // emitter has bound the abscissa. They capture by reference and must not outlive this
        // call.
        const gk_gpu_integral_t integral{
            .points = static_cast<int>(Rule::points),
            .quantity = gpu_identity(m_variable),
            .epsabs = m_epsabs,
            .epsrel = m_epsrel,
            .maxiter = m_maxiter,
            .write_lower = [&](std::ostream& s) { emit_gpu_limit(s, context, m_lower); },
            .write_upper = [&](std::ostream& s) { emit_gpu_limit(s, context, m_upper); },
            .write_integrand = [&](std::ostream& s) { m_integrand.getp()->emit_gpu_code(s, context); },
        };
        emit_gpu_gk_integral(out, context, integral);
    } else {
        // Explicit instantiation compiles this member for every integrand type, so parameter and
        // complex integrands need a branch that is valid for them.
        throw_ulvane_exc(complex_gpu_refusal);
    }
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
double agk_h<Base, T, Var, Lim, Rule, Workspace>::run_pass(const block_integrand_t& f, double& abserr, bool& ok,
                                                           std::string& message) {
    // Settings and limits are read anew in each pass, so a change takes effect at the next
    // evaluation. The limits are evaluated once per pass, before the driver takes its first
    // sample.
    const int maxiter = m_maxiter.get_int_value();
    const double epsrel = m_epsrel.get_double_value();
    const double epsabs = m_epsabs.get_double_value();
    const double upper = quad_members::value_of(m_upper);
    const double lower = quad_members::value_of(m_lower);
    // A negative limit turns into a large unsigned one, which the driver caps at its capacity.
    return integrate_agk<Rule>(f, lower, upper, epsabs, epsrel, static_cast<std::size_t>(maxiter), m_workspace, abserr,
                               ok, message);
}

template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
auto agk_h<Base, T, Var, Lim, Rule, Workspace>::integrate() -> value_type {
    // A real integrand lets the driver write straight into the node's status; a complex one
    // collects a status per pass and joins them afterwards.
    return this->evaluate_guarded([this]() -> value_type {
        if constexpr (complex_integrand)
            return integrate_by_parts();
        else
            return run_pass(m_samples_real, this->m_abserr, this->m_ok, this->m_message);
    });
}

// Each part meets its own tolerance in its own pass; the integral is ok only when both passes
// are and the modulus of the combined error meets the tolerance of the complex result too.
template <class Base, class T, class Var, class Lim, class Rule, class Workspace>
std::complex<double> agk_h<Base, T, Var, Lim, Rule, Workspace>::integrate_by_parts() {
    // Each pass has its own status, so the imaginary pass cannot overwrite a failure of the real
    // one. The passes run one after the other because they share m_workspace.
    pass_status_t re_pass, im_pass;
    const double re = run_pass(m_samples_real, re_pass.abserr, re_pass.ok, re_pass.message);
    const double im = run_pass(m_samples_imag, im_pass.abserr, im_pass.ok, im_pass.message);
    const std::complex<double> result(re, im);
    this->join_parts(re_pass, im_pass);
    // With epsabs 1e-6, epsrel 1e-3 and a result of 3 + 4i, the modulus is 5 and the tolerance
    // max(1e-6, 5e-3) = 5e-3.
    const double tolerance = std::max(m_epsabs.get_double_value(), m_epsrel.get_double_value() * std::abs(result));
    // The negated comparison also catches a NaN error, for which a plain > would be false. If a
    // pass has already failed, the joined message is kept.
    if (this->m_ok && !(this->m_abserr <= tolerance)) {
        this->m_ok = false;
        this->m_message = messages::complex_tolerance_missed;
    }
    return result;
}

}  // namespace ulvane::core::integration
