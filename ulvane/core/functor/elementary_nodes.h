#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <type_traits>

#include "ulvane/core/entities/math_ops.h"
#include "ulvane/core/functor/functor_node_h.h"
#include "ulvane/core/functor/vector_math.h"

// The elementary function and complex-part nodes: one function of one operand functor. The
// classes are kind##_functor_h<F, A> (F the result, A the operand handle), instantiated in
// elementary_nodes.cpp; the real values are those of the kernels (math_ops.h).
namespace ulvane::core::functor {

// The functions of one operand, a kind a row: kind, GPU text of a real operand (nullptr: none),
// element-wise function of a real operand's block (nullptr: the kernel's, point by point), then
// `complex` with the result type and value of a complex operand z = (a, b), or `real_only`. Each
// kind has its real-operand class kind##_functor_h<functor_t<double>, functor_t<double>>, and a
// `complex` kind its complex-operand class kind##_functor_h<functor_t<result>,
// functor_t<std::complex<double>>>.
#define ULVANE_FUNCTOR_FUNCTIONS_1_ARG(X)                                                                       \
    X(abs, "fabsf($0)", nullptr, complex, double, std::hypot(z.real(), z.imag()))                               \
    X(sin, "sinf($0)", vector_math::sin, complex, std::complex<double>, std::sin(z))                            \
    X(cos, "cosf($0)", vector_math::cos, complex, std::complex<double>, std::cos(z))                            \
    X(tan, "tanf($0)", vector_math::tan, complex, std::complex<double>, std::tan(z))                            \
    X(sinh, "sinhf($0)", nullptr, complex, std::complex<double>, std::sinh(z))                                  \
    X(cosh, "coshf($0)", nullptr, complex, std::complex<double>, std::cosh(z))                                  \
    X(tanh, "tanhf($0)", vector_math::tanh, complex, std::complex<double>, std::tanh(z))                        \
    X(exp, "expf($0)", vector_math::exp, complex, std::complex<double>, std::exp(z))                            \
    X(log, "logf($0)", vector_math::log, complex, std::complex<double>, std::log(z))                            \
    X(log10, "log10f($0)", vector_math::log10, complex, std::complex<double>, std::log(z) * 0.4342944819032518) \
    X(sqrt, "sqrtf($0)", nullptr, complex, std::complex<double>, std::sqrt(z))                                  \
    X(acos, "acosf($0)", vector_math::acos, real_only, , )                                                      \
    X(acosh, "acoshf($0)", vector_math::acosh, real_only, , )                                                   \
    X(asin, "asinf($0)", vector_math::asin, real_only, , )                                                      \
    X(asinh, "asinhf($0)", vector_math::asinh, real_only, , )                                                   \
    X(atan, "atanf($0)", vector_math::atan, real_only, , )                                                      \
    X(atanh, "atanhf($0)", vector_math::atanh, real_only, , )                                                   \
    X(log2, "log2f($0)", vector_math::log2, real_only, , )                                                      \
    X(arg, nullptr, nullptr, complex, double, std::atan2(z.imag(), z.real()))                                   \
    X(imag, nullptr, nullptr, complex, double, z.imag())                                                        \
    X(real, nullptr, nullptr, complex, double, z.real())                                                        \
    X(norm, nullptr, nullptr, complex, double, z.real() * z.real() + z.imag() * z.imag())

// The complex conjugate, whose real-operand class takes x as (x, +0), so its conjugate is (x, -0).
#define ULVANE_FUNCTOR_CONJ(X) \
    X(conj, nullptr, nullptr, complex, std::complex<double>, std::complex<double>(z.real(), -z.imag()))

#define ULVANE_FUNCTION_KIND(kind, gpu_text, block_function, operand, result, value)                       \
    struct kind##_kind {                                                                                   \
        static constexpr const char* name = #kind;                                                         \
        static constexpr const char* formula = #kind "($0)";                                               \
        static constexpr const char* gpu = gpu_text;                                                       \
        static constexpr void (*block)(std::size_t, const double*, double*) = block_function;              \
        static constexpr bool has_block = !std::is_null_pointer_v<decltype(block_function)>;               \
    };                                                                                                     \
    template <class F, class A>                                                                            \
    using kind##_functor_h = functor_node_h<entities::kind##_handler_h<abc_functor_h<F>, A>, kind##_kind>; \
    ULVANE_COMPLEX_FORM_##operand(kind, result, value)
#define ULVANE_COMPLEX_FORM_complex(kind, result, value)              \
    template <>                                                       \
    struct complex_form<kind##_kind> {                                \
        static result apply(std::complex<double> z) { return value; } \
    };
#define ULVANE_COMPLEX_FORM_real_only(kind, result, value)
ULVANE_FUNCTOR_FUNCTIONS_1_ARG(ULVANE_FUNCTION_KIND)
ULVANE_FUNCTOR_CONJ(ULVANE_FUNCTION_KIND)
#undef ULVANE_FUNCTION_KIND
#undef ULVANE_COMPLEX_FORM_complex
#undef ULVANE_COMPLEX_FORM_real_only

// Every elementary node class, each as ULVANE_NODE_INSTANCE(class) (functor_node_h.h).
#define ULVANE_ELEMENTARY_NODE_CLASSES                                                                      \
    ULVANE_FUNCTOR_FUNCTIONS_1_ARG(ULVANE_ELEMENTARY_NODES)                                                 \
    ULVANE_NODE_INSTANCE(                                                                                   \
        ULVANE_FUNCTOR_NODE(conj_kind, conj_handler_h, functor_t<std::complex<double>>, functor_t<double>)) \
    ULVANE_FUNCTOR_CONJ(ULVANE_COMPLEX_OPERAND_NODE_complex)
#define ULVANE_ELEMENTARY_NODES(kind, gpu_text, block_function, operand, result, value)                            \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(kind##_kind, kind##_handler_h, functor_t<double>, functor_t<double>)) \
    ULVANE_COMPLEX_OPERAND_NODE_##operand(kind, gpu_text, block_function, operand, result, value)
#define ULVANE_COMPLEX_OPERAND_NODE_complex(kind, gpu_text, block_function, operand, result, value) \
    ULVANE_NODE_INSTANCE(                                                                           \
        ULVANE_FUNCTOR_NODE(kind##_kind, kind##_handler_h, functor_t<result>, functor_t<std::complex<double>>))
#define ULVANE_COMPLEX_OPERAND_NODE_real_only(kind, gpu_text, block_function, operand, result, value)

#define ULVANE_NODE_INSTANCE(...) extern template class __VA_ARGS__;
ULVANE_ELEMENTARY_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
