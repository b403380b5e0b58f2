#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// The GPU texts too large for one expression: the regularised incomplete gamma functions and
// adaptive Gauss-Kronrod integration over a finite interval. Each emitter writes single-precision
// statement blocks into a statement stream and hands back the name of a variable that holds the
// result. Nothing checks the inputs: the texts are the caller's.
namespace ulvane::core::functor {

class gpu_codegen_context_t;

// P(a, x) and Q(a, x) of the expression texts a and x: 0 and 1 for x <= 0, the series below
// x = a + 1, the continued fraction above. Both blocks are always written; the selector's names
// take the counter's next number n, the series' n + 1 and the fraction's n + 2.
std::string emit_gpu_gamma_p(std::ostream& statements, gpu_codegen_context_t& context, const std::string& a,
                             const std::string& x);
std::string emit_gpu_gamma_q(std::ostream& statements, gpu_codegen_context_t& context, const std::string& a,
                             const std::string& x);
// The power series of P(a, z) for the declared names a and z: at most 200 terms, until a term
// falls below 3e-7 of the sum.
std::string emit_gpu_gamma_series(std::ostream& statements, gpu_codegen_context_t& context, const std::string& a,
                                  const std::string& z);
// The continued fraction of Q(a, z) by the modified Lentz method: at most 200 steps, until the
// correction is within 3e-7 of 1.
std::string emit_gpu_gamma_continued_fraction(std::ostream& statements, gpu_codegen_context_t& context,
                                              const std::string& a, const std::string& z);

// The integral of `integrand` (which writes its expression at the integration variable `tag`)
// from lo to hi: the rule on the whole interval, then at most capacity - 1 bisections of the
// subinterval with the largest error, until the summed error is within max(epsabs, epsrel |area|)
// or roundoff is detected, where the capacity of the subinterval stack is max(capacity, 1). Each
// bisection adds one subinterval, so the stack fills exactly when the bisections are spent and no
// part of [lo, hi] is ever left out of the result. The statements go to the context's current
// statement stream, the result's name to `out`.
//
// Returns the name of an int that the statements set to 1 when the result did not meet the
// tolerance (the bisections were spent or roundoff stopped them), else 0.
//
// The kernel must define, for each rule the context requires, the tables prefix_xgk_full (the N
// Kronrod nodes on [-1, 1] in ascending order), prefix_wgk_full (their Kronrod weights) and
// prefix_wg_full (the Gauss weights at the odd indices, which are the Gauss nodes, 0 at the even).
std::string emit_gpu_adaptive_gk_loop(std::ostream& out, gpu_codegen_context_t& context, const std::string& tag,
                                      const std::string& prefix, int points, int capacity, float epsabs, float epsrel,
                                      const std::string& lo, const std::string& hi,
                                      const std::function<void(std::ostream&)>& integrand);

// One application of the rule to [a, b], assigning the declared floats result and error: the
// Kronrod sum, and |Kronrod - Gauss| but at least 50 FLT_EPSILON times the integral of |f|. The
// integrand's statements and text are written once, inside the block. The abscissae are clamped
// into the interval between a and b in either order, so that a > b gives the negated integral.
void emit_gpu_gk_subinterval(std::ostream& statements, gpu_codegen_context_t& context, const std::string& tag,
                             const std::string& prefix, int points, const std::function<void(std::ostream&)>& integrand,
                             const std::string& a, const std::string& b, const std::string& result,
                             const std::string& error);

}  // namespace ulvane::core::functor
