#pragma once

#include <functional>
#include <iosfwd>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"

// The single-precision GPU text of a Gauss-Kronrod integral node (adaptive and weighted alike):
// one rule application inline when maxiter is 0, else the adaptive loop of the functor engine.
namespace ulvane::core::integration {

// What one integral node hands to the emitter; the writers refer to the node and the context of
// the emission and are called only while it runs.
struct gk_gpu_integral_t {
    int points;                // N of the rule gk<N>
    const void* quantity;      // identity bound to the abscissa: a value cell or a parameter
    const setting_t& epsabs;   // read in the adaptive form only
    const setting_t& epsrel;   // read in the adaptive form only
    const setting_t& maxiter;  // 0: one rule application; otherwise the adaptive form
    std::function<void(std::ostream&)> write_lower, write_upper;
    // The integrand's value expression; its statements go to the current statement stream.
    std::function<void(std::ostream&)> write_integrand;
    // The integrand text is a product of bracketed factors, which the fixed form brackets no more.
    bool bracketed = false;
};

// Writes the statements to the context's current statement stream and the result's name to
// `out`. The abscissa is "_tau_<n>" from the context's counter. The quantity's binding, and the
// statement stack, are as they were before on every way out, so an integral nested in another
// over the same quantity leaves the outer one's binding in force. Limits in the wrong order give
// the negated integral, as the driver does: the abscissae are clamped into the ordered interval.
void emit_gpu_gk_integral(std::ostream& out, functor::gpu_codegen_context_t& context,
                          const gk_gpu_integral_t& integral);

// The interval stack of the adaptive form: maxiter, at most 16; a negative maxiter, which the
// driver takes for its full capacity, gives 16 too.
int gpu_stack_size(int maxiter);

// A limit's kernel expression: a parameter's, or the functor's own text and statements.
void emit_gpu_limit(std::ostream& out, functor::gpu_codegen_context_t& context, const parameter_t& limit);
void emit_gpu_limit(std::ostream& out, functor::gpu_codegen_context_t& context, const functor_t<double>& limit);

// The key under which the kernel binds a quantity of integration.
inline const void* gpu_identity(const variable_t& variable) { return variable.identity(); }
inline const void* gpu_identity(const parameter_t& parameter) { return parameter.getp(); }

}  // namespace ulvane::core::integration
