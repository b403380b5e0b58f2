#pragma once

#include <cmath>
#include <limits>

#include "ulvane/core/entities/operator_kernel_h.h"
#include "ulvane/core/entities/special_functions.h"

// The value kinds of the expression nodes: one op type and one kernel alias per kind, each kind
// one line of a table. `$0`, `$1` in a formula stand for the operands in storage order.
namespace ulvane::core::entities {

inline double sinc_value(double x) { return std::fabs(x) <= 0x1p-52 ? 1.0 : std::sin(x) / x; }

// J1(x) / x is even; the standard function takes no negative argument.
inline double j1_over_x_value(double x) {
    const double t = std::fabs(x);
    return t < 1e-6 ? (1.0 - t * t * 0.125) * 0.5 : std::cyl_bessel_j(1.0, t) / t;
}

// J_nu(x), with J_n(-x) = (-1)^n J_n(x) for an integer order n; NaN outside the domain of the
// standard function (nu < 0, or x < 0 with a fractional order) and for NaN arguments, where the
// standard function would throw.
inline double cyl_bessel_j_value(double nu, double x) {
    if (!(nu >= 0.0) || std::isnan(x) || (x < 0.0 && nu != std::trunc(nu)))
        return std::numeric_limits<double>::quiet_NaN();
    if (x >= 0.0) return std::cyl_bessel_j(nu, x);
    const double j = std::cyl_bessel_j(nu, -x);
    return std::fmod(nu, 2.0) == 0.0 ? j : -j;
}

// Functions of one argument x: kind, formula, value.
#define ULVANE_MATH_FUNCTIONS_1_ARG(X)                                                                         \
    X(abs, "fabs($0)", std::fabs(x))                                                                           \
    X(acos, "acos($0)", std::acos(x))                                                                          \
    X(acosh, "acosh($0)", std::acosh(x))                                                                       \
    X(arg, "arg($0)", std::atan2(0.0, x))                                                                      \
    X(asin, "asin($0)", std::asin(x))                                                                          \
    X(asinh, "asinh($0)", std::asinh(x))                                                                       \
    X(atan, "atan($0)", std::atan(x))                                                                          \
    X(atanh, "atanh($0)", std::atanh(x))                                                                       \
    X(cos, "cos($0)", std::cos(x))                                                                             \
    X(cosh, "cosh($0)", std::cosh(x))                                                                          \
    X(erf, "erf($0)", std::erf(x))                                                                             \
    X(erfc, "erfc($0)", std::erfc(x))                                                                          \
    X(exp, "exp($0)", std::exp(x))                                                                             \
    X(imag, "imag($0)", (static_cast<void>(x), 0.0))                                                           \
    X(j1_over_x, "(fabs($0)<1e-6?0.5*(1.0-($0)*($0)/8.0):std::cyl_bessel_j(1.0,$0)/($0))", j1_over_x_value(x)) \
    X(log, "log($0)", std::log(x))                                                                             \
    X(log10, "log10($0)", std::log10(x))                                                                       \
    X(log2, "log2($0)", std::log2(x))                                                                          \
    X(norm, "norm($0)", x* x)                                                                                  \
    X(real, "real($0)", x)                                                                                     \
    X(sin, "sin($0)", std::sin(x))                                                                             \
    X(sinc, "(fabs($0)<=1e-15?1.0:sin($0)/($0))", sinc_value(x))                                               \
    X(sinh, "sinh($0)", std::sinh(x))                                                                          \
    X(sqrt, "sqrt($0)", std::sqrt(x))                                                                          \
    X(tan, "tan($0)", std::tan(x))                                                                             \
    X(tanh, "tanh($0)", std::tanh(x))

// Unary operators of x.
#define ULVANE_UNARY_OPERATORS(X) \
    X(unary_minus, "(-($0))", -x) \
    X(unary_plus, "+($0)", x)

// Binary operators of a left x and a right y.
#define ULVANE_BINARY_OPERATORS(X) \
    X(plus, "($0 + $1)", x + y)    \
    X(minus, "($0 - $1)", x - y)   \
    X(multiply, "($0 * $1)", x* y) \
    X(divide, "($0 / $1)", x / y)  \
    X(power, "ulvane_pow($0, $1)", std::pow(x, y))

// Functions of two arguments x, y (left, right).
#define ULVANE_MATH_FUNCTIONS_2_ARG(X) X(atan2, "atan2($0, $1)", std::atan2(x, y))

// Incomplete gamma functions of the argument x (stored first) and the parameter a (written first).
#define ULVANE_GAMMA_FUNCTIONS(X)                                                  \
    X(gamma_p, "boost::math::gamma_p($1, $0)", gamma_p_value(a, x))                \
    X(gamma_q, "boost::math::gamma_q($1, $0)", gamma_q_value(a, x))                \
    X(tgamma_lower, "boost::math::tgamma_lower($1, $0)", tgamma_lower_value(a, x)) \
    X(tgamma_upper, "boost::math::tgamma($1, $0)", tgamma_upper_value(a, x))

// One value kind: its op (formula and value of the parameters) and its kernel over a holder.
#define ULVANE_UNPARENTHESISE(...) __VA_ARGS__
#define ULVANE_VALUE_KIND(kind, text, parameters, expression, holder_parameters, holder) \
    struct kind##_op : value_op<kind##_op> {                                             \
        static constexpr const char* formula = text;                                     \
        static double apply parameters { return expression; }                            \
    };                                                                                   \
    template <ULVANE_UNPARENTHESISE holder_parameters>                                   \
    using kind##_handler_h = operator_kernel_h<kind##_op, ULVANE_UNPARENTHESISE holder>;
#define ULVANE_KIND_OF_ONE_ARG(kind, text, expression)                           \
    ULVANE_VALUE_KIND(kind, text, (double x), expression, (class Base, class A), \
                      (abc_base_math_function_1_arg_handler_h<Base, A>))
#define ULVANE_KIND_OF_UNARY(kind, text, expression)                             \
    ULVANE_VALUE_KIND(kind, text, (double x), expression, (class Base, class A), \
                      (abc_base_unary_operator_handler_h<Base, A>))
#define ULVANE_KIND_OF_BINARY(kind, text, expression)                                               \
    ULVANE_VALUE_KIND(kind, text, (double x, double y), expression, (class Base, class L, class R), \
                      (abc_base_binary_operator_handler_h<Base, L, R>))
#define ULVANE_KIND_OF_TWO_ARG(kind, text, expression)                                     \
    ULVANE_VALUE_KIND(kind, text, (double x, double y), expression, (class Base, class A), \
                      (abc_base_math_function_2_arg_handler_h<Base, A>))
#define ULVANE_KIND_OF_GAMMA(kind, text, expression)                                       \
    ULVANE_VALUE_KIND(kind, text, (double x, double a), expression, (class Base, class A), \
                      (base_gamma_handler_h<Base, A>))
ULVANE_MATH_FUNCTIONS_1_ARG(ULVANE_KIND_OF_ONE_ARG)
ULVANE_UNARY_OPERATORS(ULVANE_KIND_OF_UNARY)
ULVANE_BINARY_OPERATORS(ULVANE_KIND_OF_BINARY)
ULVANE_MATH_FUNCTIONS_2_ARG(ULVANE_KIND_OF_TWO_ARG)
ULVANE_GAMMA_FUNCTIONS(ULVANE_KIND_OF_GAMMA)
#undef ULVANE_KIND_OF_ONE_ARG
#undef ULVANE_KIND_OF_UNARY
#undef ULVANE_KIND_OF_BINARY
#undef ULVANE_KIND_OF_TWO_ARG
#undef ULVANE_KIND_OF_GAMMA
#undef ULVANE_VALUE_KIND
#undef ULVANE_UNPARENTHESISE

// The cylindrical Bessel function of the argument x (stored first) and the order nu (written first).
struct cyl_bessel_j_op : value_op<cyl_bessel_j_op> {
    static constexpr const char* formula = "std::cyl_bessel_j($1, $0)";
    static double apply(double x, double nu) { return cyl_bessel_j_value(nu, x); }
};

// The text of a parameter formula in a CUDA kernel: the formula itself where CUDA knows its
// names, CUDA's own name where it spells the function otherwise (j1 for J1), and no text ("")
// where CUDA has no equivalent: the parts of a complex value, Boost's incomplete gamma functions
// and the Bessel function of any order (CUDA's jn takes an integer order).
template <class Op>
inline constexpr const char* cuda_formula = Op::formula;
#define ULVANE_CUDA_FORMULAS(X)                                         \
    X(arg, "")                                                          \
    X(imag, "")                                                         \
    X(real, "")                                                         \
    X(norm, "")                                                         \
    X(j1_over_x, "(fabs($0)<1e-6?0.5*(1.0-($0)*($0)/8.0):j1($0)/($0))") \
    X(gamma_p, "")                                                      \
    X(gamma_q, "")                                                      \
    X(tgamma_lower, "")                                                 \
    X(tgamma_upper, "")                                                 \
    X(cyl_bessel_j, "")
#define ULVANE_CUDA_FORMULA(kind, text) \
    template <>                         \
    inline constexpr const char* cuda_formula<kind##_op> = text;
ULVANE_CUDA_FORMULAS(ULVANE_CUDA_FORMULA)
#undef ULVANE_CUDA_FORMULA
#undef ULVANE_CUDA_FORMULAS

// The complex conjugate, a kind of functors only; their nodes compute it on complex values.
struct conj_op {
    static constexpr const char* formula = "conj($0)";
};
template <class Base, class A>
using conj_handler_h = operator_kernel_h<conj_op, abc_base_math_function_1_arg_handler_h<Base, A>>;

// The condition, then the value of the branch it selects; the other branch is not evaluated.
struct conditional_op {
    static constexpr const char* formula = "($0 ? $1 : $2)";
    template <class C, class T, class E>
    static auto evaluate(const C& condition, const T& if_true, const E& if_false) {
        return operand_value(condition) ? operand_value(if_true) : operand_value(if_false);
    }
};

// Kernel and holder in one: m_arg (x), m_order (nu).
template <class Base, class A, class B>
using cyl_bessel_j_h = operator_kernel_h<cyl_bessel_j_op, operand_holder_h<cyl_bessel_j_family, Base, A, B>>;

// Kernel and holder in one: the condition, the value if true, the value if false.
template <class Base, class C, class T, class E>
using conditional_handler_h = operator_kernel_h<conditional_op, operand_holder_h<conditional_family, Base, C, T, E>>;

}  // namespace ulvane::core::entities
