/*
 * Builds each boolean node class by pairing an entity handler with a small kind struct that
 * carries the node's name and its text templates. Row tables generate the kinds and aliases of the
 * comparisons and logical operators, while negation and the tolerance test are written by hand.
 * The tolerance test has no GPU template and goes through a gpu_writer specialization instead. One
 * class list at the end drives both the extern declarations here and the definitions in the source
 * file, so a new operand mix is added in a single place.
 */
#pragma once

#include <complex>
#include <iosfwd>

#include "ulvane/core/entities/bool_ops.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_node_h.h"

// The boolean nodes: comparisons bool_functor_<kind>_operator_h<B, L, R>, the logical
// bool_functor_logical_{and,or}_operator_h<B, B, B> and bool_functor_logical_not_operator_h<B, B>,
// and the tolerance test bool_functor_close_to_h<B, functor_t<double>, functor_t<double>> (B is
// functor_t<bool>), instantiated in boolean_nodes.cpp. Their values are the kernels' (bool_ops.h),
// whose comparisons hold the complex operands too.
namespace ulvane::core::functor {

// Only kind and op are used here; the measure and test columns have to be accepted because the
// table passes them in each row. #op turns the operator into text, so a row with op < gets the
// formula ($0 < $1). The GPU text is that same string, so a change to how a comparison is
// displayed also changes the GPU code.
#define ULVANE_COMPARISON_KIND(kind, op, measure, test, negated_measure, negated_test) \
    struct kind##_kind {                                                               \
        static constexpr const char* name = #kind;                                     \
        static constexpr const char* formula = "($0 " #op " $1)";                      \
        static constexpr const char* gpu = formula;                                    \
    };                                                                                 \
    template <class B, class L, class R>                                               \
    using bool_functor_##kind##_operator_h =                                           \
        functor_node_h<entities::kind##_operator_h<abc_functor_h<B>, L, R>, kind##_kind>;
// Each row yields a struct and an alias template, for example less_kind and
// bool_functor_less_operator_h. The class list below pastes the same names together, so the
// suffixes _kind and _operator_h must stay as they are.
ULVANE_COMPARISONS(ULVANE_COMPARISON_KIND)
#undef ULVANE_COMPARISON_KIND

#define ULVANE_LOGICAL_KIND(kind, text, op, combine, combine_negated) \
    struct kind##_kind {                                              \
        static constexpr const char* name = #kind;                    \
        static constexpr const char* formula = text;                  \
        static constexpr const char* gpu = text;                      \
    };                                                                \
    template <class B, class L, class R>                              \
    using bool_functor_##kind##_operator_h =                          \
        functor_node_h<entities::kind##_operator_h<abc_functor_h<B>, L, R>, kind##_kind>;
ULVANE_LOGICAL_OPERATORS(ULVANE_LOGICAL_KIND)
#undef ULVANE_LOGICAL_KIND

struct logical_not_kind {
    static constexpr const char* name = "logical_not";
    static constexpr const char* formula = "!$0";
    // The inner brackets make the negation cover the whole operand text: a<b becomes (!(a<b)),
    // where a bare ! would negate a alone.
    static constexpr const char* gpu = "(!($0))";
};
template <class B, class A>
using bool_functor_logical_not_operator_h =
    functor_node_h<entities::logical_not_operator_h<abc_functor_h<B>, A>, logical_not_kind>;

struct close_to_kind {
    static constexpr const char* name = "close_to";
    // The tolerances are left out, so nodes that differ only in their tolerances share this text.
    static constexpr const char* formula = "close_to($0, $1)";
    // A template over $0 and $1 cannot name the tolerances, which are values held by the node, so
    // the gpu_writer specialization below writes the text.
    static constexpr const char* gpu = nullptr;
};
template <class B, class L, class R>
using bool_functor_close_to_h = functor_node_h<entities::close_to_h<abc_functor_h<B>, L, R>, close_to_kind>;

// A lambda over the operands' texts l and r with the tolerances' current values a and t, in the
// stream's own number format: [&]() -> bool { double _l=l; double _r=r; return
// fabsf(_l-_r)<=a+t*fabsf(_l); }().
template <>
struct gpu_writer<close_to_kind> {
    // The body is in boolean_nodes.cpp, so it can be instantiated only there. The specialization
    // itself must be declared before anything instantiates gpu_writer<close_to_kind>, hence its
    // place ahead of the extern list.
    template <class Node>
    static void emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node);
};

// The operand mixes (left, right) of the comparisons: the ordering ones have the first three.
#define ULVANE_ORDERING_OPERAND_MIXES(X, kind)    \
    X(kind, functor_t<double>, functor_t<double>) \
    X(kind, functor_t<double>, parameter_t)       \
    X(kind, parameter_t, functor_t<double>)
// Equality adds three complex mixes to the three ordering ones, since complex numbers have no
// order. A complex functor paired with a real functor or a parameter is listed with the complex
// one on the left only. The class list thus holds 2*6 equality, 4*3 ordering, 2 logical, 1
// negation and 1 tolerance class, 28 in all.
#define ULVANE_EQUALITY_OPERAND_MIXES(X, kind)                                \
    ULVANE_ORDERING_OPERAND_MIXES(X, kind)                                    \
    X(kind, functor_t<std::complex<double>>, functor_t<std::complex<double>>) \
    X(kind, functor_t<std::complex<double>>, parameter_t)                     \
    X(kind, functor_t<std::complex<double>>, functor_t<double>)

// Every boolean node class, each as ULVANE_NODE_INSTANCE(class) (functor_node_h.h).
#define ULVANE_BOOLEAN_NODE_CLASSES                                                                      \
    ULVANE_EQUALITY_OPERAND_MIXES(ULVANE_BINARY_BOOLEAN_NODE, equal_to)                                  \
    ULVANE_EQUALITY_OPERAND_MIXES(ULVANE_BINARY_BOOLEAN_NODE, not_equal_to)                              \
    ULVANE_ORDERING_OPERAND_MIXES(ULVANE_BINARY_BOOLEAN_NODE, less)                                      \
    ULVANE_ORDERING_OPERAND_MIXES(ULVANE_BINARY_BOOLEAN_NODE, less_equal)                                \
    ULVANE_ORDERING_OPERAND_MIXES(ULVANE_BINARY_BOOLEAN_NODE, greater)                                   \
    ULVANE_ORDERING_OPERAND_MIXES(ULVANE_BINARY_BOOLEAN_NODE, greater_equal)                             \
    ULVANE_BINARY_BOOLEAN_NODE(logical_and, functor_t<bool>, functor_t<bool>)                            \
    ULVANE_BINARY_BOOLEAN_NODE(logical_or, functor_t<bool>, functor_t<bool>)                             \
    ULVANE_NODE_INSTANCE(                                                                                \
        ULVANE_FUNCTOR_NODE(logical_not_kind, logical_not_operator_h, functor_t<bool>, functor_t<bool>)) \
    ULVANE_NODE_INSTANCE(                                                                                \
        ULVANE_FUNCTOR_NODE(close_to_kind, close_to_h, functor_t<bool>, functor_t<double>, functor_t<double>))
// May follow the list that names it, because a macro body is expanded only where it is used.
// ULVANE_NODE_INSTANCE must be defined by then, and it is variadic so that the commas between
// template arguments do not split the class.
#define ULVANE_BINARY_BOOLEAN_NODE(kind, L, R) \
    ULVANE_NODE_INSTANCE(ULVANE_FUNCTOR_NODE(kind##_kind, kind##_operator_h, functor_t<bool>, L, R))

// Keeps including files from instantiating these classes themselves; they link to the definitions
// made in boolean_nodes.cpp from the same list.
#define ULVANE_NODE_INSTANCE(...) extern template class __VA_ARGS__;
ULVANE_BOOLEAN_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
