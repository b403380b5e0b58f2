#pragma once

#include <complex>
#include <iosfwd>

#include "ulvane/core/entities/math_ops.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/complex_arithmetic.h"
#include "ulvane/core/functor/functor_node_h.h"

// The arithmetic nodes: kind##_functor_h<F, L, R> of the binary kinds and kind##_functor_h<F, A>
// of the unary ones (F the result, L, R, A the operand handles), instantiated in
// arithmetic_nodes.cpp. Real values are the kernels' (IEEE arithmetic, the C library's pow).
namespace ulvane::core::functor {

// Binary kinds: kind, formula, GPU text (nullptr: power writes its own).
#define ULVANE_FUNCTOR_BINARY_OPERATORS(X)                                      \
    X(plus, "($0 + $1)", "($0 + $1)")                                           \
    X(minus, "($0 - $1)", "($0 - $1)")                                          \
    X(multiply, "($0 * $1)", "($0 * $1)")                                       \
    X(divide, "($0 / $1)", "(static_cast<double>($0)/static_cast<double>($1))") \
    X(power, "($0 ^ $1)", nullptr)

// Their values for complex z, w and real x (a parameter operand is real): kind, z op x, x op w,
// z op w, each the parenthesised arguments of a std::complex<double>.
#define ULVANE_COMPLEX_BINARY_OPERATORS(X)                                                                         \
    X(plus, (z.real() + x, z.imag()), (x + w.real(), w.imag()), (z.real() + w.real(), z.imag() + w.imag()))        \
    X(minus, (z.real() - x, z.imag()), (x - w.real(), 0.0 - w.imag()), (z.real() - w.real(), z.imag() - w.imag())) \
    X(multiply, (z.real() * x, z.imag() * x), (x * w.real(), x * w.imag()),                                        \
      (z.real() * w.real() - z.imag() * w.imag(), z.real() * w.imag() + z.imag() * w.real()))                      \
    X(divide, (z.real() / x, z.imag() / x), (smith_divide({x, 0.0}, w)), (smith_divide(z, w)))                     \
    X(power, (power_complex_real(z, x)), (power_real_complex(x, w)), (power_complex_complex(z, w)))

// Unary kinds: kind, formula, GPU text (nullptr: none), value of a complex z.
#define ULVANE_FUNCTOR_UNARY_OPERATORS(X)  \
    X(unary_minus, "(-$0)", "(-($0))", -z) \
    X(unary_plus, "$0", nullptr, z)

#define ULVANE_BINARY_KIND(kind, formula_text, gpu_text)     \
    struct kind##_kind {                                     \
        static constexpr const char* name = #kind;           \
        static constexpr const char* formula = formula_text; \
        static constexpr const char* gpu = gpu_text;         \
    };                                                       \
    template <class F, class L, class R>                     \
    using kind##_functor_h = functor_node_h<entities::kind##_handler_h<abc_functor_h<F>, L, R>, kind##_kind>;
ULVANE_FUNCTOR_BINARY_OPERATORS(ULVANE_BINARY_KIND)
#undef ULVANE_BINARY_KIND

#define ULVANE_COMPLEX_BINARY_FORM(kind, complex_by_real, real_by_complex, complex_by_complex) \
    template <>                                                                                \
    struct complex_form<kind##_kind> {                                                         \
        using complex = std::complex<double>;                                                  \
        static complex apply(complex z, double x) { return complex complex_by_real; }          \
        static complex apply(double x, complex w) { return complex real_by_complex; }          \
        static complex apply(complex z, complex w) { return complex complex_by_complex; }      \
    };
ULVANE_COMPLEX_BINARY_OPERATORS(ULVANE_COMPLEX_BINARY_FORM)
#undef ULVANE_COMPLEX_BINARY_FORM

#define ULVANE_UNARY_KIND(kind, formula_text, gpu_text, value)                      \
    struct kind##_kind {                                                            \
        static constexpr const char* name = #kind;                                  \
        static constexpr const char* formula = formula_text;                        \
        static constexpr const char* gpu = gpu_text;                                \
    };                                                                              \
    template <>                                                                     \
    struct complex_form<kind##_kind> {                                              \
        static std::complex<double> apply(std::complex<double> z) { return value; } \
    };                                                                              \
    template <class F, class A>                                                     \
    using kind##_functor_h = functor_node_h<entities::kind##_handler_h<abc_functor_h<F>, A>, kind##_kind>;
ULVANE_FUNCTOR_UNARY_OPERATORS(ULVANE_UNARY_KIND)
#undef ULVANE_UNARY_KIND

// The real power: ulvane_pow(base, exponent), or, for a constant exponent (one that reaches no
// variable and no free parameter) whose value is an integer n from 1 to 8, ((b)*(b)*...), n
// copies of the base's text b with the base emitted once. An exponent that can vary is written
// as an expression, so that the kernel computes it at every point from the current parameters.
template <>
struct gpu_writer<power_kind> {
    template <class Node>
    static void emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node);
};

// The n of the repeated product for a real power's exponent, 0 for the ulvane_pow form. An
// exponent whose evaluation throws gives 0.
int repeated_product_count(const functor_t<double>& exponent);
int repeated_product_count(const parameter_t& exponent);

// The operand mixes (result, left, right) of the binary kinds: power has the first five.
#define ULVANE_POWER_OPERAND_MIXES(X, kind)                                                                    \
    X(kind, functor_t<double>, functor_t<double>, functor_t<double>)                                           \
    X(kind, functor_t<double>, functor_t<double>, parameter_t)                                                 \
    X(kind, functor_t<std::complex<double>>, functor_t<std::complex<double>>, functor_t<double>)               \
    X(kind, functor_t<std::complex<double>>, functor_t<std::complex<double>>, functor_t<std::complex<double>>) \
    X(kind, functor_t<std::complex<double>>, functor_t<double>, functor_t<std::complex<double>>)
#define ULVANE_FIELD_OPERAND_MIXES(X, kind)                                                \
    ULVANE_POWER_OPERAND_MIXES(X, kind)                                                    \
    X(kind, functor_t<double>, parameter_t, functor_t<double>)                             \
    X(kind, functor_t<std::complex<double>>, functor_t<std::complex<double>>, parameter_t) \
    X(kind, functor_t<std::complex<double>>, parameter_t, functor_t<std::complex<double>>)

// Every arithmetic node class, each as ULVANE_NODE_INSTANCE(class) (functor_node_h.h).
#define ULVANE_ARITHMETIC_NODE_CLASSES                       \
    ULVANE_FIELD_OPERAND_MIXES(ULVANE_BINARY_NODE, plus)     \
    ULVANE_FIELD_OPERAND_MIXES(ULVANE_BINARY_NODE, minus)    \
    ULVANE_FIELD_OPERAND_MIXES(ULVANE_BINARY_NODE, multiply) \
    ULVANE_FIELD_OPERAND_MIXES(ULVANE_BINARY_NODE, divide)   \
    ULVANE_POWER_OPERAND_MIXES(ULVANE_BINARY_NODE, power)    \
    ULVANE_FUNCTOR_UNARY_OPERATORS(ULVANE_REAL_UNARY_NODE)   \
    ULVANE_FUNCTOR_UNARY_OPERATORS(ULVANE_COMPLEX_UNARY_NODE)
#define ULVANE_BINARY_NODE(kind, F, L, R) \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(kind##_kind, kind##_handler_h, F, L, R))
#define ULVANE_REAL_UNARY_NODE(kind, formula_text, gpu_text, value) \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(kind##_kind, kind##_handler_h, functor_t<double>, functor_t<double>))
#define ULVANE_COMPLEX_UNARY_NODE(kind, formula_text, gpu_text, value)                                       \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(kind##_kind, kind##_handler_h, functor_t<std::complex<double>>, \
                                             functor_t<std::complex<double>>))

#define ULVANE_NODE_INSTANCE(...) extern template class __VA_ARGS__;
ULVANE_ARITHMETIC_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
