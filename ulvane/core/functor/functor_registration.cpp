/*
 * Lists the functor node classes with their registered names and hands the list to one family
 * macro, which produces register_functor_classes. An X row pairs a class with a name, while a Y
 * row names a class that has only a version. In the binary arithmetic rows "par" marks a parameter
 * as the second operand and "par2" as the first, so plus_functor_h<f_t, p_t, f_t> is
 * "plus_functor_par2_handler". Classes with several template arguments are wrapped in
 * ULVANE_CLASS, since the preprocessor would otherwise split them at their commas.
 */
#include "ulvane/core/functor/functor_registration.h"

#include <complex>

#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/boolean_nodes.h"
#include "ulvane/core/functor/conditional_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/functor/reduce_functor_h.h"
#include "ulvane/core/functor/reduction_nodes.h"
#include "ulvane/core/functor/special_nodes.h"
#include "ulvane/core/serialization/handlers.h"

namespace ulvane::core {
namespace {

using f_t = functor_t<double>;
using cf_t = functor_t<std::complex<double>>;
using bf_t = functor_t<bool>;
using p_t = parameter_t;

}  // namespace
}  // namespace ulvane::core

// The functor node classes in their registration order, with their registered names.
#define ULVANE_FUNCTOR_CLASSES(X)                                                                                     \
    X(functor::identity_functor_h<f_t>, "identity_functor_handler")                                                   \
    X(functor::parameter_functor_h<f_t>, "parameter_functor_handler")                                                 \
    X(functor::value_functor_h<f_t>, "value_functor_handler")                                                         \
    X(functor::value_functor_h<cf_t>, "value_cplx_functor_handler")                                                   \
    X(functor::reduce_functor_h<f_t>, "reduce_functor_handler")                                                       \
    X(functor::linterp_functor_h<f_t>, "linterp_functor_handler")                                                     \
    X(ULVANE_CLASS(functor::conditional_functor_h<f_t, bf_t, f_t, f_t>), "conditional_functor_handler")               \
    X(ULVANE_CLASS(functor::conditional_functor_h<f_t, bf_t, f_t, p_t>), "conditional_functor_par_handler")           \
    X(ULVANE_CLASS(functor::conditional_functor_h<f_t, bf_t, p_t, f_t>), "conditional_functor_par2_handler")          \
    X(ULVANE_CLASS(functor::conditional_functor_h<cf_t, bf_t, cf_t, cf_t>), "conditional_cplx_functor_handler")       \
    X(ULVANE_CLASS(functor::conditional_functor_h<cf_t, bf_t, cf_t, p_t>), "conditional_cplx_functor_par_handler")    \
    X(ULVANE_CLASS(functor::conditional_functor_h<cf_t, bf_t, p_t, cf_t>), "conditional_cplx_functor_par2_handler")   \
    X(ULVANE_CLASS(functor::conditional_functor_h<cf_t, bf_t, cf_t, f_t>), "conditional_cplx_functor_func_handler")   \
    X(ULVANE_CLASS(functor::conditional_functor_h<cf_t, bf_t, f_t, cf_t>), "conditional_cplx_functor_func2_handler")  \
    X(ULVANE_CLASS(functor::plus_functor_h<f_t, f_t, f_t>), "plus_functor_handler")                                   \
    X(ULVANE_CLASS(functor::minus_functor_h<f_t, f_t, f_t>), "minus_functor_handler")                                 \
    X(ULVANE_CLASS(functor::multiply_functor_h<f_t, f_t, f_t>), "multiply_functor_handler")                           \
    X(ULVANE_CLASS(functor::divide_functor_h<f_t, f_t, f_t>), "divide_functor_handler")                               \
    X(ULVANE_CLASS(functor::power_functor_h<f_t, f_t, f_t>), "power_functor_handler")                                 \
    X(ULVANE_CLASS(functor::unary_minus_functor_h<f_t, f_t>), "unary_minus_functor_handler")                          \
    X(ULVANE_CLASS(functor::unary_plus_functor_h<f_t, f_t>), "unary_plus_functor_handler")                            \
    X(ULVANE_CLASS(functor::plus_functor_h<f_t, f_t, p_t>), "plus_functor_par_handler")                               \
    X(ULVANE_CLASS(functor::minus_functor_h<f_t, f_t, p_t>), "minus_functor_par_handler")                             \
    X(ULVANE_CLASS(functor::multiply_functor_h<f_t, f_t, p_t>), "multiply_functor_par_handler")                       \
    X(ULVANE_CLASS(functor::divide_functor_h<f_t, f_t, p_t>), "divide_functor_par_handler")                           \
    X(ULVANE_CLASS(functor::power_functor_h<f_t, f_t, p_t>), "power_functor_par_handler")                             \
    X(ULVANE_CLASS(functor::plus_functor_h<f_t, p_t, f_t>), "plus_functor_par2_handler")                              \
    X(ULVANE_CLASS(functor::minus_functor_h<f_t, p_t, f_t>), "minus_functor_par2_handler")                            \
    X(ULVANE_CLASS(functor::multiply_functor_h<f_t, p_t, f_t>), "multiply_functor_par2_handler")                      \
    X(ULVANE_CLASS(functor::divide_functor_h<f_t, p_t, f_t>), "divide_functor_par2_handler")                          \
    X(ULVANE_CLASS(functor::plus_functor_h<cf_t, cf_t, cf_t>), "plus_cplx_functor_handler")                           \
    X(ULVANE_CLASS(functor::minus_functor_h<cf_t, cf_t, cf_t>), "minus_cplx_functor_handler")                         \
    X(ULVANE_CLASS(functor::multiply_functor_h<cf_t, cf_t, cf_t>), "multiply_cplx_functor_handler")                   \
    X(ULVANE_CLASS(functor::divide_functor_h<cf_t, cf_t, cf_t>), "divide_cplx_functor_handler")                       \
    X(ULVANE_CLASS(functor::unary_plus_functor_h<cf_t, cf_t>), "unary_plus_cplx_functor_handler")                     \
    X(ULVANE_CLASS(functor::unary_minus_functor_h<cf_t, cf_t>), "unary_minus_cplx_functor_handler")                   \
    X(ULVANE_CLASS(functor::plus_functor_h<cf_t, cf_t, f_t>), "plus_cplx_func_handler")                               \
    X(ULVANE_CLASS(functor::minus_functor_h<cf_t, cf_t, f_t>), "minus_cplx_func_handler")                             \
    X(ULVANE_CLASS(functor::multiply_functor_h<cf_t, cf_t, f_t>), "multiply_cplx_func_handler")                       \
    X(ULVANE_CLASS(functor::divide_functor_h<cf_t, cf_t, f_t>), "divide_cplx_func_handler")                           \
    X(ULVANE_CLASS(functor::plus_functor_h<cf_t, cf_t, p_t>), "plus_cplx_par_handler")                                \
    X(ULVANE_CLASS(functor::minus_functor_h<cf_t, cf_t, p_t>), "minus_cplx_par_handler")                              \
    X(ULVANE_CLASS(functor::multiply_functor_h<cf_t, cf_t, p_t>), "multiply_cplx_par_handler")                        \
    X(ULVANE_CLASS(functor::divide_functor_h<cf_t, cf_t, p_t>), "divide_cplx_par_handler")                            \
    X(ULVANE_CLASS(functor::plus_functor_h<cf_t, f_t, cf_t>), "plus_func_cplx_handler")                               \
    X(ULVANE_CLASS(functor::minus_functor_h<cf_t, f_t, cf_t>), "minus_func_cplx_handler")                             \
    X(ULVANE_CLASS(functor::multiply_functor_h<cf_t, f_t, cf_t>), "multiply_func_cplx_handler")                       \
    X(ULVANE_CLASS(functor::divide_functor_h<cf_t, f_t, cf_t>), "divide_func_cplx_handler")                           \
    X(ULVANE_CLASS(functor::plus_functor_h<cf_t, p_t, cf_t>), "plus_par_cplx_handler")                                \
    X(ULVANE_CLASS(functor::minus_functor_h<cf_t, p_t, cf_t>), "minus_par_cplx_handler")                              \
    X(ULVANE_CLASS(functor::multiply_functor_h<cf_t, p_t, cf_t>), "multiply_par_cplx_handler")                        \
    X(ULVANE_CLASS(functor::divide_functor_h<cf_t, p_t, cf_t>), "divide_par_cplx_handler")                            \
    X(ULVANE_CLASS(functor::power_functor_h<cf_t, cf_t, f_t>), "power_cplx_func_handler")                             \
    X(ULVANE_CLASS(functor::power_functor_h<cf_t, cf_t, cf_t>), "power_cplx_cplx_handler")                            \
    X(ULVANE_CLASS(functor::power_functor_h<cf_t, f_t, cf_t>), "power_func_cplx_handler")                             \
    X(ULVANE_CLASS(functor::bool_functor_logical_and_operator_h<bf_t, bf_t, bf_t>),                                   \
      "bool_functor_logical_and_handler")                                                                             \
    X(ULVANE_CLASS(functor::bool_functor_logical_or_operator_h<bf_t, bf_t, bf_t>), "bool_functor_logical_or_handler") \
    X(ULVANE_CLASS(functor::bool_functor_logical_not_operator_h<bf_t, bf_t>), "bool_functor_logical_not_handler")     \
    ULVANE_BOOLEAN_COMPARISON_ROWS(X, f_t, f_t, "")                                                                   \
    ULVANE_BOOLEAN_COMPARISON_ROWS(X, f_t, p_t, "_par")                                                               \
    ULVANE_BOOLEAN_COMPARISON_ROWS(X, p_t, f_t, "_par2")                                                              \
    ULVANE_BOOLEAN_EQUALITY_ROWS(X, cf_t, cf_t, "_cplx")                                                              \
    ULVANE_BOOLEAN_EQUALITY_ROWS(X, cf_t, p_t, "_cplx_par")                                                           \
    ULVANE_BOOLEAN_EQUALITY_ROWS(X, cf_t, f_t, "_cplx_func")                                                          \
    X(ULVANE_CLASS(functor::bool_functor_close_to_h<bf_t, f_t, f_t>), "bool_functor_close_to_handler")                \
    X(ULVANE_CLASS(functor::abs_functor_h<f_t, f_t>), "abs_functor_handler")                                          \
    X(ULVANE_CLASS(functor::sin_functor_h<f_t, f_t>), "sin_functor_handler")                                          \
    X(ULVANE_CLASS(functor::cos_functor_h<f_t, f_t>), "cos_functor_handler")                                          \
    X(ULVANE_CLASS(functor::tan_functor_h<f_t, f_t>), "tan_functor_handler")                                          \
    X(ULVANE_CLASS(functor::sinh_functor_h<f_t, f_t>), "sinh_functor_handler")                                        \
    X(ULVANE_CLASS(functor::cosh_functor_h<f_t, f_t>), "cosh_functor_handler")                                        \
    X(ULVANE_CLASS(functor::tanh_functor_h<f_t, f_t>), "tanh_functor_handler")                                        \
    X(ULVANE_CLASS(functor::exp_functor_h<f_t, f_t>), "exp_functor_handler")                                          \
    X(ULVANE_CLASS(functor::log_functor_h<f_t, f_t>), "log_functor_handler")                                          \
    X(ULVANE_CLASS(functor::log10_functor_h<f_t, f_t>), "log10_functor_handler")                                      \
    X(ULVANE_CLASS(functor::sqrt_functor_h<f_t, f_t>), "sqrt_functor_handler")                                        \
    X(ULVANE_CLASS(functor::acos_functor_h<f_t, f_t>), "acos_functor_handler")                                        \
    X(ULVANE_CLASS(functor::acosh_functor_h<f_t, f_t>), "acosh_functor_handler")                                      \
    X(ULVANE_CLASS(functor::asin_functor_h<f_t, f_t>), "asin_functor_handler")                                        \
    X(ULVANE_CLASS(functor::asinh_functor_h<f_t, f_t>), "asinh_functor_handler")                                      \
    X(ULVANE_CLASS(functor::atan_functor_h<f_t, f_t>), "atan_functor_handler")                                        \
    X(ULVANE_CLASS(functor::atanh_functor_h<f_t, f_t>), "atanh_functor_handler")                                      \
    X(ULVANE_CLASS(functor::log2_functor_h<f_t, f_t>), "log2_functor_handler")                                        \
    ULVANE_REDUCTION_FUNCTOR_CLASSES(X)                                                                               \
    X(ULVANE_CLASS(functor::arg_functor_h<f_t, f_t>), "arg_functor_handler")                                          \
    X(ULVANE_CLASS(functor::imag_functor_h<f_t, f_t>), "imag_functor_handler")                                        \
    X(ULVANE_CLASS(functor::real_functor_h<f_t, f_t>), "real_functor_handler")                                        \
    X(ULVANE_CLASS(functor::norm_functor_h<f_t, f_t>), "norm_functor_handler")                                        \
    X(ULVANE_CLASS(functor::abs_functor_h<f_t, cf_t>), "abs_cplx_functor_handler")                                    \
    X(ULVANE_CLASS(functor::arg_functor_h<f_t, cf_t>), "arg_cplx_functor_handler")                                    \
    X(ULVANE_CLASS(functor::imag_functor_h<f_t, cf_t>), "imag_cplx_functor_handler")                                  \
    X(ULVANE_CLASS(functor::real_functor_h<f_t, cf_t>), "real_cplx_functor_handler")                                  \
    X(ULVANE_CLASS(functor::norm_functor_h<f_t, cf_t>), "norm_cplx_functor_handler")                                  \
    X(ULVANE_CLASS(functor::sin_functor_h<cf_t, cf_t>), "sin_cplx_functor_handler")                                   \
    X(ULVANE_CLASS(functor::cos_functor_h<cf_t, cf_t>), "cos_cplx_functor_handler")                                   \
    X(ULVANE_CLASS(functor::tan_functor_h<cf_t, cf_t>), "tan_cplx_functor_handler")                                   \
    X(ULVANE_CLASS(functor::sinh_functor_h<cf_t, cf_t>), "sinh_cplx_functor_handler")                                 \
    X(ULVANE_CLASS(functor::cosh_functor_h<cf_t, cf_t>), "cosh_cplx_functor_handler")                                 \
    X(ULVANE_CLASS(functor::tanh_functor_h<cf_t, cf_t>), "tanh_cplx_functor_handler")                                 \
    X(ULVANE_CLASS(functor::exp_functor_h<cf_t, cf_t>), "exp_cplx_functor_handler")                                   \
    X(ULVANE_CLASS(functor::sqrt_functor_h<cf_t, cf_t>), "sqrt_cplx_functor_handler")                                 \
    X(ULVANE_CLASS(functor::log_functor_h<cf_t, cf_t>), "log_cplx_functor_handler")                                   \
    X(ULVANE_CLASS(functor::log10_functor_h<cf_t, cf_t>), "log10_cplx_functor_handler")                               \
    X(ULVANE_CLASS(functor::conj_functor_h<cf_t, cf_t>), "conj_cplx_functor_handler")                                 \
    X(ULVANE_CLASS(functor::conj_functor_h<cf_t, f_t>), "conj_func_cplx_functor_handler")

// The comparisons of one operand mix in their registration order; the names end in `suffix`
// "_handler".
#define ULVANE_BOOLEAN_EQUALITY_ROWS(X, L, R, suffix)                                                                 \
    X(ULVANE_CLASS(functor::bool_functor_equal_to_operator_h<bf_t, L, R>), "bool_functor_equal_to" suffix "_handler") \
    X(ULVANE_CLASS(functor::bool_functor_not_equal_to_operator_h<bf_t, L, R>),                                        \
      "bool_functor_not_equal_to" suffix "_handler")
// Expands to six rows: the two equality rows first, then the four ordering ones. Complex operands
// use the equality macro directly, because complex numbers have no order. The suffix must be a
// string literal, as the name is built by joining adjacent literals: with "_par" the third row is
// named "bool_functor_greater" "_par" "_handler", that is "bool_functor_greater_par_handler", and
// "" gives the plain name. Nothing ties the suffix to L and R, so the caller has to pass a
// matching set. Reordering the rows here changes the order for all three operand mixes that use
// the macro.
#define ULVANE_BOOLEAN_COMPARISON_ROWS(X, L, R, suffix)                                                             \
    ULVANE_BOOLEAN_EQUALITY_ROWS(X, L, R, suffix)                                                                   \
    X(ULVANE_CLASS(functor::bool_functor_greater_operator_h<bf_t, L, R>), "bool_functor_greater" suffix "_handler") \
    X(ULVANE_CLASS(functor::bool_functor_greater_equal_operator_h<bf_t, L, R>),                                     \
      "bool_functor_greater_equal" suffix "_handler")                                                               \
    X(ULVANE_CLASS(functor::bool_functor_less_operator_h<bf_t, L, R>), "bool_functor_less" suffix "_handler")       \
    X(ULVANE_CLASS(functor::bool_functor_less_equal_operator_h<bf_t, L, R>),                                        \
      "bool_functor_less_equal" suffix "_handler")

// The handles and the real functor base, which have a class version but no registry entry.
#define ULVANE_FUNCTOR_VERSIONED(Y)                  \
    Y(ulvane::core::functor_t<double>)               \
    Y(ulvane::core::functor_t<std::complex<double>>) \
    Y(ulvane::core::functor_t<bool>)                 \
    Y(ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>)

// The row lists are expanded only here, which is why ULVANE_FUNCTOR_CLASSES may use the comparison
// macros that are defined after it, and why the #undef lines have to come after this call. Both
// lists are passed by name, without parentheses, so that the family macro can apply each to a row
// macro of its choice. The X rows use the short names f_t, cf_t, bf_t and p_t, which are declared
// inside ulvane::core, whereas the Y rows are fully qualified. The last argument names a separate
// registration function for the special function nodes.
ULVANE_CLASS_FAMILY(ulvane::core::functor::register_functor_classes, ULVANE_FUNCTOR_CLASSES, ULVANE_FUNCTOR_VERSIONED,
                    ulvane::core::functor::register_special_functor_classes)

#undef ULVANE_FUNCTOR_CLASSES
#undef ULVANE_FUNCTOR_VERSIONED
#undef ULVANE_BOOLEAN_COMPARISON_ROWS
#undef ULVANE_BOOLEAN_EQUALITY_ROWS
