#pragma once

#include <cstddef>
#include <iosfwd>
#include <type_traits>

#include "ulvane/core/entities/math_ops.h"
#include "ulvane/core/functor/functor_node_h.h"
#include "ulvane/core/functor/vector_math.h"

// The special-function nodes: kind##_functor_h<F, A> (F the result, A the operand handle, both
// functor_t<double> for every registered class), instantiated in special_nodes.cpp. The values
// are those of the kernels (math_ops.h), the incomplete gamma functions under the math library's
// policy of special_functions.h.
namespace ulvane::core::functor {

// kind, kernel of the operator-node layer, its operand arguments after the base (1: <Base, A>,
// 2: <Base, A, A>), formula, GPU text (nullptr: the kind's gpu_writer writes it), registered name,
// element-wise function of the operand's block (nullptr: the kernel's, point by point).
#define ULVANE_SPECIAL_FUNCTIONS(X)                                                                                \
    X(erf, erf_handler_h, 1, "erf($0)", "erff($0)", "erf_functor_handler", vector_math::erf)                       \
    X(erfc, erfc_handler_h, 1, "erfc($0)", "erfcf($0)", "erfc_functor_handler", vector_math::erfc)                 \
    X(sinc, sinc_handler_h, 1, "sinc($0)", "(fabsf($0) <= 1e-15 ? 1.0 : sinf($0) / ($0))", "sinc_functor_handler", \
      vector_math::sinc)                                                                                           \
    X(j1_over_x, j1_over_x_handler_h, 1, "j1_over_x($0)",                                                          \
      "(fabsf($0) < 1e-6 ? 0.5*(1.0-($0)*($0)/8.0) : j1f($0) / ($0))", "j1_over_x_functor_handler", nullptr)       \
    X(atan2, atan2_handler_h, 1, "atan2($0, $1)", "atan2f($0, $1)", "atan2_functor_handler", nullptr)              \
    X(gamma_p, gamma_p_handler_h, 1, "gamma_p($0, $1)", nullptr, "gamma_p_functor_handler", nullptr)               \
    X(gamma_q, gamma_q_handler_h, 1, "gamma_q($0, $1)", nullptr, "gamma_q_functor_handler", nullptr)               \
    X(tgamma_lower, tgamma_lower_handler_h, 1, "tgamma_lower($0, $1)", nullptr, "tgamma_lower_functor_handler",    \
      nullptr)                                                                                                     \
    X(tgamma_upper, tgamma_upper_handler_h, 1, "tgamma_upper($0, $1)", nullptr, "tgamma_upper_functor_handler",    \
      nullptr)                                                                                                     \
    X(cyl_bessel_j, cyl_bessel_j_h, 2, "cyl_bessel_j($1, $0)", nullptr, "cyl_bessel_j_functor_handler", nullptr)

#define ULVANE_SPECIAL_KERNEL_ARGUMENTS_1(A) A
#define ULVANE_SPECIAL_KERNEL_ARGUMENTS_2(A) A, A

#define ULVANE_SPECIAL_KIND(kind, kernel, arguments, formula_text, gpu_text, registered, block_function)   \
    struct kind##_kind {                                                                                   \
        static constexpr const char* name = #kind;                                                         \
        static constexpr const char* formula = formula_text;                                               \
        static constexpr const char* gpu = gpu_text;                                                       \
        static constexpr void (*block)(std::size_t, const double*, double*) = block_function;              \
        static constexpr bool has_block = !std::is_null_pointer_v<decltype(block_function)>;               \
    };                                                                                                     \
    template <class F, class A>                                                                            \
    using kind##_functor_h =                                                                               \
        functor_node_h<entities::kernel<abc_functor_h<F>, ULVANE_SPECIAL_KERNEL_ARGUMENTS_##arguments(A)>, \
                       kind##_kind>;
ULVANE_SPECIAL_FUNCTIONS(ULVANE_SPECIAL_KIND)
#undef ULVANE_SPECIAL_KIND

// The GPU text of the incomplete gamma kinds: the value of P(a, x) or Q(a, x) from the statement
// blocks of gpu_kernels.h, and for the non-regularised kinds that value times tgammaf(a) in a
// statement of its own, under a name that begins with `product_prefix`.
struct incomplete_gamma_gpu_form {
    bool upper;
    const char* product_prefix;  // nullptr: the regularised value itself
};
void emit_gpu_incomplete_gamma(std::ostream& out, gpu_codegen_context_t& context, const functor_t<double>& x,
                               const functor_t<double>& a, incomplete_gamma_gpu_form form);

// J_n(x) of the integer order n, the order truncated toward zero: a block of statements, then
// the name of its result.
void emit_gpu_cyl_bessel_j(std::ostream& out, gpu_codegen_context_t& context, const functor_t<double>& x,
                           const functor_t<double>& order);

#define ULVANE_INCOMPLETE_GAMMA_GPU_FORMS(X) \
    X(gamma_p, false, nullptr)               \
    X(gamma_q, true, nullptr)                \
    X(tgamma_lower, false, "_tgl_")          \
    X(tgamma_upper, true, "_tgu_")
#define ULVANE_INCOMPLETE_GAMMA_WRITER(kind, upper, product_prefix)                                         \
    template <>                                                                                             \
    struct gpu_writer<kind##_kind> {                                                                        \
        template <class Node>                                                                               \
        static void emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node) {         \
            emit_gpu_incomplete_gamma(out, context, node.template operand<0>(), node.template operand<1>(), \
                                      {upper, product_prefix});                                             \
        }                                                                                                   \
    };
ULVANE_INCOMPLETE_GAMMA_GPU_FORMS(ULVANE_INCOMPLETE_GAMMA_WRITER)
#undef ULVANE_INCOMPLETE_GAMMA_WRITER
#undef ULVANE_INCOMPLETE_GAMMA_GPU_FORMS

template <>
struct gpu_writer<cyl_bessel_j_kind> {
    template <class Node>
    static void emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node) {
        emit_gpu_cyl_bessel_j(out, context, node.template operand<0>(), node.template operand<1>());
    }
};

// Every special-function node class, each as ULVANE_NODE_INSTANCE(class) (functor_node_h.h).
#define ULVANE_SPECIAL_NODE_INSTANCE(kind, kernel, arguments, formula_text, gpu_text, registered, ...) \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(kind##_kind, kernel, functor_t<double>,                   \
                                             ULVANE_SPECIAL_KERNEL_ARGUMENTS_##arguments(functor_t<double>)))
#define ULVANE_SPECIAL_NODE_CLASSES ULVANE_SPECIAL_FUNCTIONS(ULVANE_SPECIAL_NODE_INSTANCE)

#define ULVANE_NODE_INSTANCE(...) extern template class __VA_ARGS__;
ULVANE_SPECIAL_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

// Registers the special-function node classes (names, factories, class versions) in table order;
// the functor family's registration calls it.
void register_special_functor_classes();

}  // namespace ulvane::core::functor
