/*
 * Writes the kernel text of one Gauss-Kronrod integral and of its limits. The emitter binds the
 * quantity of integration to a fresh abscissa name, renders the limits, and then picks one inline
 * rule application or the adaptive loop. Statements go to the context's current stream, while the
 * caller's stream receives only an expression for the result.
 */
#include "ulvane/core/integration/agk_gpu_text.h"

#include <ostream>
#include <sstream>
#include <string>

#include "ulvane/core/functor/abc_functor_i.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/functor/gpu_kernels.h"

namespace ulvane::core::integration {

namespace {

using functor::gpu_codegen_context_t;

// One application of the rule to [lower, upper] inside a loop over its abscissae, each clamped
// into the interval whatever the order of the limits.
void write_fixed_form(std::ostream& out, gpu_codegen_context_t& context, const gk_gpu_integral_t& integral,
                      const std::string& tau, const std::string& prefix, const std::string& lower,
                      const std::string& upper) {
    // Each local carries the abscissa name, so nested integrals do not clash: "_tau_0" gives
    // "_hw__tau_0".
    const std::string ll = "_ll_" + tau, hl = "_hl_" + tau, ctr = "_ctr_" + tau, hw = "_hw_" + tau, acc = "_acc_" + tau,
                      j = "_j_" + tau;
    std::ostream& s = context.current_statements();
    // The half width keeps its sign. Limits 2 and 0 give centre 1 and half width -1, the abscissae
    // stay within [0, 2], and the final multiplication by -1 negates the sum.
    s << "        float " << ll << " = " << lower << ";\n"
      << "        float " << hl << " = " << upper << ";\n"
      << "        float " << ctr << " = (" << ll << " + " << hl << ") * 0.5f;\n"
      << "        float " << hw << " = (" << hl << " - " << ll << ") * 0.5f;\n"
      << "        float " << acc << " = 0.0f;\n"
      << "        for (int " << j << " = 0; " << j << " < " << integral.points << "; ++" << j << ") {\n"
      << "            float " << tau << " = fmaxf(fminf(" << ll << ", " << hl << "), fminf(fmaxf(" << ll << ", " << hl
      << "), " << ctr << " + " << hw << " * " << prefix << "_xgk_full[" << j << "]));\n";
    std::ostringstream statements, value;
    {
        // The abscissa is declared only inside the loop, so the integrand's captured statements
        // are written into the loop body, ahead of the line that adds its value.
        const gpu_codegen_context_t::statement_capture capture(context, statements);
        integral.write_integrand(value);
    }
    // Without brackets, an integrand a + b would have only a multiplied by the weight.
    const char* open = integral.bracketed ? "" : "(";
    const char* close = integral.bracketed ? "" : ")";
    s << statements.str() << "            " << acc << " += " << prefix << "_wgk_full[" << j << "] * " << open
      << value.str() << close << ";\n"
      << "        }\n"
      << "        " << acc << " *= " << hw << ";\n";
    out << acc;
}

}  // namespace

// For example, 5 stays 5, while 40 and -1 both give 16.
int gpu_stack_size(int maxiter) { return maxiter < 0 || maxiter > 16 ? 16 : maxiter; }

void emit_gpu_gk_integral(std::ostream& out, gpu_codegen_context_t& context, const gk_gpu_integral_t& integral) {
    context.require_gk_rule(integral.points);
    const std::string tau = context.make_tau_name();
    const std::string prefix = "gk" + std::to_string(integral.points);
    // Stays in force until the function returns, so the integrand's text, rendered later, reads
    // the quantity as tau.
    const gpu_codegen_context_t::scoped_binding binding(context, integral.quantity, tau);
    const int maxiter = integral.maxiter.get_int_value();
    std::ostringstream lower, upper;
    // A limit may add statements of its own to the current stream, so both are rendered before the
    // text that uses them.
    integral.write_lower(lower);
    integral.write_upper(upper);
    if (maxiter == 0) {
        write_fixed_form(out, context, integral, tau, prefix, lower.str(), upper.str());
        return;
    }
    // The tolerances enter the text as the values they have now; a later change of the settings
    // does not reach a kernel already emitted.
    const auto epsabs = static_cast<float>(integral.epsabs.get_double_value());
    const auto epsrel = static_cast<float>(integral.epsrel.get_double_value());
    functor::emit_gpu_adaptive_gk_loop(out, context, tau, prefix, integral.points, gpu_stack_size(maxiter), epsabs,
                                       epsrel, lower.str(), upper.str(), integral.write_integrand);
}

void emit_gpu_limit(std::ostream& out, gpu_codegen_context_t& context, const parameter_t& limit) {
    functor::emit_gpu_parameter(out, context, limit);
}

void emit_gpu_limit(std::ostream& out, gpu_codegen_context_t& context, const functor_t<double>& limit) {
    limit.getp()->emit_gpu_code(out, context);
}

}  // namespace ulvane::core::integration
