#pragma once

#include <cmath>
#include <complex>

#include "ulvane/core/entities/math_ops.h"
#include "ulvane/core/functor/functor_node_h.h"

// The elementary function and complex-part nodes: one function of one operand functor. The
// classes are kind##_functor_h<F, A> (F the result, A the operand handle), instantiated in
// elementary_nodes.cpp; the real values are those of the kernels (math_ops.h).
namespace ulvane::core::functor {

// Functions of a real operand: kind, GPU text (nullptr: none). Each has its real-operand class
// kind##_functor_h<functor_t<double>, functor_t<double>>.
#define ULVANE_FUNCTOR_FUNCTIONS_1_ARG(X) \
    X(abs, "fabsf($0)")                   \
    X(sin, "sinf($0)")                    \
    X(cos, "cosf($0)")                    \
    X(tan, "tanf($0)")                    \
    X(sinh, "sinhf($0)")                  \
    X(cosh, "coshf($0)")                  \
    X(tanh, "tanhf($0)")                  \
    X(exp, "expf($0)")                    \
    X(log, "logf($0)")                    \
    X(log10, "log10f($0)")                \
    X(sqrt, "sqrtf($0)")                  \
    X(acos, "acosf($0)")                  \
    X(acosh, "acoshf($0)")                \
    X(asin, "asinf($0)")                  \
    X(asinh, "asinhf($0)")                \
    X(atan, "atanf($0)")                  \
    X(atanh, "atanhf($0)")                \
    X(log2, "log2f($0)")                  \
    X(arg, nullptr)                       \
    X(imag, nullptr)                      \
    X(real, nullptr)                      \
    X(norm, nullptr)

// Functions of a complex operand z = (a, b): kind, result type, value. Each has its
// complex-operand class kind##_functor_h<functor_t<result>, functor_t<std::complex<double>>>.
// conj also takes a real operand x, as (x, +0), whose conjugate is (x, -0).
#define ULVANE_COMPLEX_FUNCTIONS_1_ARG(X)                                          \
    X(abs, double, std::hypot(z.real(), z.imag()))                                 \
    X(arg, double, std::atan2(z.imag(), z.real()))                                 \
    X(imag, double, z.imag())                                                      \
    X(real, double, z.real())                                                      \
    X(norm, double, z.real() * z.real() + z.imag() * z.imag())                     \
    X(sin, std::complex<double>, std::sin(z))                                      \
    X(cos, std::complex<double>, std::cos(z))                                      \
    X(tan, std::complex<double>, std::tan(z))                                      \
    X(sinh, std::complex<double>, std::sinh(z))                                    \
    X(cosh, std::complex<double>, std::cosh(z))                                    \
    X(tanh, std::complex<double>, std::tanh(z))                                    \
    X(exp, std::complex<double>, std::exp(z))                                      \
    X(sqrt, std::complex<double>, std::sqrt(z))                                    \
    X(log, std::complex<double>, std::log(z))                                      \
    X(log10, std::complex<double>, std::log(z) * 0.4342944819032518)              \
    X(conj, std::complex<double>, std::complex<double>(z.real(), -z.imag()))

#define ULVANE_FUNCTION_KIND(kind, gpu_text)                                                                    \
    struct kind##_kind {                                                                                        \
        static constexpr const char* name = #kind;                                                              \
        static constexpr const char* formula = #kind "($0)";                                                    \
        static constexpr const char* gpu = gpu_text;                                                            \
    };                                                                                                          \
    template <class F, class A>                                                                                 \
    using kind##_functor_h = functor_node_h<entities::kind##_handler_h<abc_functor_h<F>, A>, kind##_kind>;
ULVANE_FUNCTOR_FUNCTIONS_1_ARG(ULVANE_FUNCTION_KIND)
ULVANE_FUNCTION_KIND(conj, nullptr)
#undef ULVANE_FUNCTION_KIND

#define ULVANE_COMPLEX_FORM(kind, result, value)                  \
    template <>                                                   \
    struct complex_form<kind##_kind> {                            \
        static result apply(std::complex<double> z) { return value; } \
    };
ULVANE_COMPLEX_FUNCTIONS_1_ARG(ULVANE_COMPLEX_FORM)
#undef ULVANE_COMPLEX_FORM

// Every elementary node class, each as ULVANE_NODE_INSTANCE(class) (functor_node_h.h).
#define ULVANE_ELEMENTARY_NODE_CLASSES                                  \
    ULVANE_FUNCTOR_FUNCTIONS_1_ARG(ULVANE_REAL_FUNCTION_NODE)            \
    ULVANE_COMPLEX_FUNCTIONS_1_ARG(ULVANE_COMPLEX_FUNCTION_NODE)         \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(conj_kind, conj_handler_h, \
                                             functor_t<std::complex<double>>, functor_t<double>))
#define ULVANE_REAL_FUNCTION_NODE(kind, gpu_text) \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(kind##_kind, kind##_handler_h, functor_t<double>, functor_t<double>))
#define ULVANE_COMPLEX_FUNCTION_NODE(kind, result, value)                                \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(kind##_kind, kind##_handler_h, functor_t<result>, \
                                             functor_t<std::complex<double>>))

#define ULVANE_NODE_INSTANCE(...) extern template class __VA_ARGS__;
ULVANE_ELEMENTARY_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
