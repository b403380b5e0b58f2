#pragma once

#include <complex>
#include <iosfwd>

#include "ulvane/core/entities/math_ops.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_node_h.h"

// The conditional nodes conditional_functor_h<F, functor_t<bool>, A, B>: where the condition
// holds the value if true (A), elsewhere the value if false (B); only the chosen branch is
// evaluated. Instantiated in conditional_nodes.cpp.
namespace ulvane::core::functor {

struct conditional_kind {
    static constexpr const char* name = "conditional";
    static constexpr const char* formula = "cond($0, $1, $2)";
    static constexpr const char* gpu = nullptr;
};
template <class F, class C, class A, class B>
using conditional_functor_h =
    functor_node_h<entities::conditional_handler_h<abc_functor_h<F>, C, A, B>, conditional_kind>;

// A block in the current statement stream, with n the next name number:
//         double _cond_res_n;
//         if (<condition>) {
//             <the branch's own statements>
//             _cond_res_n = static_cast<double>(<value if true>);
//         } else {
//             ... the same for the value if false
//         }
// and _cond_res_n as the expression. The condition's own statements come before the block.
template <>
struct gpu_writer<conditional_kind> {
    template <class Node>
    static void emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node);
};

// The branch types (A, B) of the real and of the complex results.
#define ULVANE_REAL_BRANCH_MIXES(X, F)         \
    X(F, functor_t<double>, functor_t<double>) \
    X(F, functor_t<double>, parameter_t)       \
    X(F, parameter_t, functor_t<double>)
#define ULVANE_COMPLEX_BRANCH_MIXES(X, F)                                  \
    X(F, functor_t<std::complex<double>>, functor_t<std::complex<double>>) \
    X(F, functor_t<std::complex<double>>, parameter_t)                     \
    X(F, parameter_t, functor_t<std::complex<double>>)                     \
    X(F, functor_t<std::complex<double>>, functor_t<double>)               \
    X(F, functor_t<double>, functor_t<std::complex<double>>)

// Every conditional node class, each as ULVANE_NODE_INSTANCE(class) (functor_node_h.h).
#define ULVANE_CONDITIONAL_NODE_CLASSES                                  \
    ULVANE_REAL_BRANCH_MIXES(ULVANE_CONDITIONAL_NODE, functor_t<double>) \
    ULVANE_COMPLEX_BRANCH_MIXES(ULVANE_CONDITIONAL_NODE, functor_t<std::complex<double>>)
#define ULVANE_CONDITIONAL_NODE(F, A, B) \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(conditional_kind, conditional_handler_h, F, functor_t<bool>, A, B))

#define ULVANE_NODE_INSTANCE(...) extern template class __VA_ARGS__;
ULVANE_CONDITIONAL_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
