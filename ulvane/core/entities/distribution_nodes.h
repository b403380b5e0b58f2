#pragma once

#include "ulvane/core/entities/distribution_densities.h"
#include "ulvane/core/entities/operand_holder_h.h"
#include "ulvane/core/entities/operator_kernel_h.h"
#include "ulvane/core/entities/parameter_nodes.h"

// The distribution nodes of the generic operator-node layer: the density of one kind at the point
// x for the centre m and the width s, the three operands in that order, each read once in that
// order. Over the parameter base a node writes no formula text. The parameter nodes are
// instantiated with the other parameter nodes, in parameter_nodes.cpp.
namespace ulvane::core::entities {

// x, m, s; the family writes no version of its own.
struct distribution_family : operand_family<version_words::none> {};
template <class Base, class X, class M, class S>
using base_distribution_handler_h = operand_holder_h<distribution_family, Base, X, M, S>;

// The kinds, in their registration order: X(kind), or X(leading..., kind) with leading arguments.
// clang-format off
#define ULVANE_DISTRIBUTIONS(X, ...)                                                          \
    X(__VA_ARGS__ __VA_OPT__(, ) gamma) X(__VA_ARGS__ __VA_OPT__(, ) schulz)                  \
    X(__VA_ARGS__ __VA_OPT__(, ) lognorm) X(__VA_ARGS__ __VA_OPT__(, ) normal)                \
    X(__VA_ARGS__ __VA_OPT__(, ) uniform) X(__VA_ARGS__ __VA_OPT__(, ) triangular)
// clang-format on

#define ULVANE_DISTRIBUTION_KIND(kind)                                                               \
    struct kind##_distribution_op : value_op<kind##_distribution_op> {                               \
        static constexpr const char* formula = "";                                                   \
        static double apply(double x, double m, double s) { return evaluate_##kind##_pdf(x, m, s); } \
    };                                                                                               \
    template <class Base, class X, class M, class S>                                                 \
    using kind##_distribution_handler_h =                                                            \
        operator_kernel_h<kind##_distribution_op, base_distribution_handler_h<Base, X, M, S>>;       \
    template <class P>                                                                               \
    using kind##_distribution_parameter_h =                                                          \
        parameter_node_h<kind##_distribution_handler_h<abc_math_parameter_h<P>, P, P, P>>;
ULVANE_DISTRIBUTIONS(ULVANE_DISTRIBUTION_KIND)
#undef ULVANE_DISTRIBUTION_KIND

#define ULVANE_DISTRIBUTION_PARAMETER_NODE_CLASS(kind) \
    parameter_node_h<                                  \
        kind##_distribution_handler_h<abc_math_parameter_h<parameter_t>, parameter_t, parameter_t, parameter_t>>

#define ULVANE_DISTRIBUTION_PARAMETER_EXTERN(kind) extern template class ULVANE_DISTRIBUTION_PARAMETER_NODE_CLASS(kind);
ULVANE_DISTRIBUTIONS(ULVANE_DISTRIBUTION_PARAMETER_EXTERN)
#undef ULVANE_DISTRIBUTION_PARAMETER_EXTERN

}  // namespace ulvane::core::entities
