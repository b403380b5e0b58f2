/*
 * Integrates a function times the sine or cosine of omega times its variable, over a finite range
 * or a half line, the choice made at compile time by Range. Evaluation runs from evaluate to
 * integrate, which reads limits, omega and tolerance once, makes a run_pass over the real samples
 * and, for a complex integrand, a second over the imaginary ones, and leaves error, success flag
 * and message in the object. emit_gpu_code is a separate path that writes the integral as GPU
 * source text.
 */
#pragma once

// Member definitions of filon_h; included by the .cpp files that instantiate the family.
#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/integration/agk_h.h"
#include "ulvane/core/integration/filon_gpu.h"
#include "ulvane/core/integration/filon_h.h"
#include "ulvane/core/integration/integrate_filon_fourier.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::integration {

template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
filon_h<Fn, Kernel, Range, OmegaT, N>::filon_h(const Fn& integrand, const variable_t& variable, const Range& lower,
                                               const Range& upper, const OmegaT& omega, setting_t tolerance,
                                               setting_t max_iterations) requires(!std::is_same_v<Range, half_line_t>)
    : base_type(integrand, variable, omega, std::move(tolerance), std::move(max_iterations)),
      m_lower_limit(quad_members::copied(lower)),
      m_upper_limit(quad_members::copied(upper)) {}

template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
filon_h<Fn, Kernel, Range, OmegaT, N>::filon_h(const Fn& integrand, const variable_t& variable, const OmegaT& omega,
                                               setting_t tolerance,
                                               setting_t max_iterations) requires(std::is_same_v<Range, half_line_t>)
    : base_type(integrand, variable, omega, std::move(tolerance), std::move(max_iterations)) {}

template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
filon_h<Fn, Kernel, Range, OmegaT, N>::filon_h(const filon_h& other) : base_type(other) {
    // The initializer list covers the base part alone, so what filon_h adds, such as the limits,
    // has to come across here.
    copy_members(*this, other);
}

template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
filon_h<Fn, Kernel, Range, OmegaT, N>::~filon_h() = default;

// The integration variable is bound to the sample position only while the integrand writes
// itself, and then given back whatever binding it had: the limits and omega read every variable
// as the host evaluation does (a kernel argument or an enclosing binding), so that no text names a
// local the block does not declare. The block is written once every member text is known, so that
// a member that fails leaves nothing of it behind.
template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
void filon_h<Fn, Kernel, Range, OmegaT, N>::emit_gpu_code(std::ostream& out,
                                                          functor::gpu_codegen_context_t& context) const {
    if constexpr (half_line) {
        base_type::emit_gpu_code(out, context);
    } else if constexpr (complex_integrand) {
        throw_ulvane_exc(Kernel == filon_kernel::sine
                             ? "GPU JIT does not support complex Filon sine integration handlers"
                             : "GPU JIT does not support complex Filon cosine integration handlers");
    } else {
        using context_t = functor::gpu_codegen_context_t;
        // Sample point, result and block all derive their names from this one prefix, so the calls
        // below must be given the same one.
        const std::string prefix = filon_gpu::prefix(Kernel, context.make_tau_name());
        filon_gpu::member_texts_t texts;
        texts.lower = filon_gpu::member_text(m_lower_limit, context);
        texts.upper = filon_gpu::member_text(m_upper_limit, context);
        texts.omega = filon_gpu::member_text(this->m_omega, context);
        std::ostringstream statements;
        {
            // Statements the integrand emits may use the sample position, so they are captured
            // apart and placed inside the block through texts.statements. The scope must close
            // before write_block, so that current_statements() is the enclosing stream again.
            const context_t::statement_capture capture(context, statements);
            const context_t::scoped_binding sample(context, this->m_variable.identity(),
                                                   filon_gpu::sample_point(prefix));
            texts.value = filon_gpu::member_text(this->m_integrand, context);
        }
        texts.statements = statements.str();
        filon_gpu::write_block(context.current_statements(), Kernel, N, prefix, texts);
        // Only the result's name goes into the expression; the block that computes it already
        // stands among the statements.
        out << filon_gpu::result_name(prefix);
    }
}

template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
auto filon_h<Fn, Kernel, Range, OmegaT, N>::evaluate() -> value_type {
    // Limits and omega are read inside the lambda, so a failure there also arises under
    // evaluate_guarded.
    return this->evaluate_guarded([&] { return integrate(); });
}

template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
auto filon_h<Fn, Kernel, Range, OmegaT, N>::read_inputs() const -> inputs_t {
    inputs_t in;
    if constexpr (!half_line) {
        in.lower = quad_members::value_of(m_lower_limit);
        in.upper = quad_members::value_of(m_upper_limit);
    }
    in.omega = quad_members::value_of(this->m_omega);
    in.tolerance = this->m_tolerance.get_double_value();
    // A half line leaves the limits and this field as inputs_t initialises them; run_pass does not
    // use them there.
    if constexpr (!half_line) in.max_iterations = this->m_max_iterations.get_int_value();
    return in;
}

// For a finite range max_iterations is a bisection depth, not a count of rule applications:
// integrate_filon caps it at 1000, and at 0 it stops after the whole interval and its two halves,
// 3N samples, so 45 if N is 15. Equal limits give 0 without sampling.
template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
double filon_h<Fn, Kernel, Range, OmegaT, N>::run_pass(const block_integrand_t& f, const inputs_t& in,
                                                       pass_status_t& status) {
    // Both passes of a complex integrand work in the one m_workspace, so they must run one after
    // the other.
    if constexpr (half_line)
        return integrate_filon_fourier<Kernel, N, 1000>(f, in.omega, in.tolerance, this->m_workspace, status.abserr,
                                                        status.ok, status.message);
    else
        return integrate_filon<Kernel, N>(f, in.lower, in.upper, in.omega, in.tolerance, in.max_iterations,
                                          status.abserr, status.ok, status.message);
}

template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
auto filon_h<Fn, Kernel, Range, OmegaT, N>::integrate() -> value_type {
    const inputs_t in = read_inputs();
    if constexpr (complex_integrand) {
        // Each pass needs its own status, since integrate_filon resets the error and message it is
        // handed. Each part gets the full tolerance, not half of it.
        pass_status_t re_pass, im_pass;
        const double re = run_pass(this->m_real_samples, in, re_pass);
        const double im = run_pass(this->m_imag_samples, in, im_pass);
        this->join_parts(re_pass, im_pass);
        return {re, im};
    } else {
        pass_status_t pass;
        const double result = run_pass(this->m_real_samples, in, pass);
        // Set only once run_pass has returned, so an exception from the integrand skips these
        // assignments. A pass that does not converge still returns its estimate, with m_ok false.
        this->m_abserr = pass.abserr;
        this->m_ok = pass.ok;
        this->m_message = std::move(pass.message);
        return result;
    }
}

}  // namespace ulvane::core::integration
