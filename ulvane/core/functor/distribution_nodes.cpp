/*
 * Writes the GPU lambda of the distribution nodes, instantiates their functor classes and
 * registers the whole family for serialization. One writer serves every kind, taking the fixed
 * text pieces from the node's kind_type. Instances and registration rows both come from the
 * header's operand mix lists, so the two cover the same classes.
 */
#include "ulvane/core/functor/distribution_nodes.h"

#include <ostream>

#include "ulvane/core/functor/functor_node_h_impl.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

namespace ulvane::core::functor {

template <class Node>
void distribution_gpu_writer::emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node) {
    using kind = typename Node::kind_type;
    out << "[&]() -> double { double _x=";
    emit_gpu_operand(out, context, node.template operand<0>());
    out << "; double _m=";
    emit_gpu_operand(out, context, node.template operand<1>());
    // The pieces may share a bracket: uniform opens 0.5*( here and closes it in the tail, so an
    // operand text a+b is halved as a whole.
    out << kind::gpu_middle;
    emit_gpu_operand(out, context, node.template operand<2>());
    out << kind::gpu_tail;
}

#define ULVANE_NODE_INSTANCE(...) template class __VA_ARGS__;
ULVANE_DISTRIBUTION_FUNCTOR_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor

// A class type with commas, as one argument of a table row.
#define ULVANE_DISTRIBUTION_CLASS(...) __VA_ARGS__

// The distribution classes in their registration order, as rows T(class, registered name).
// clang-format off
#define ULVANE_DISTRIBUTION_CLASSES(T)                                        \
    ULVANE_DISTRIBUTIONS(ULVANE_DISTRPARAM_ROW, T)                            \
    ULVANE_DISTRIBUTIONS(ULVANE_DISTRFUNC_ROWS_OF_TWO_OR_THREE_FUNCTORS, T)   \
    ULVANE_DISTRIBUTIONS(ULVANE_DISTRFUNC_ROWS_OF_ONE_FUNCTOR, T)
#define ULVANE_DISTRPARAM_ROW(T, kind) \
    T(entities::kind##_distribution_parameter_h<parameter_t>, #kind "_distrparam_handler")
// Rows run through all kinds for the larger mixes before any single-functor mix: 6 parameter rows,
// then 6*4 = 24, then 6*3 = 18.
#define ULVANE_DISTRFUNC_ROWS_OF_TWO_OR_THREE_FUNCTORS(T, kind) \
    ULVANE_DISTRIBUTION_MIXES_OF_TWO_OR_THREE_FUNCTORS(ULVANE_DISTRFUNC_ROW, T, kind)
#define ULVANE_DISTRFUNC_ROWS_OF_ONE_FUNCTOR(T, kind) \
    ULVANE_DISTRIBUTION_MIXES_OF_ONE_FUNCTOR(ULVANE_DISTRFUNC_ROW, T, kind)
// The wrapper keeps the commas of the template arguments from splitting the class into several
// arguments of T. Adjacent literals join, so normal with func_param_func is registered as
// normal_distrfunc_func_param_func_handler.
#define ULVANE_DISTRFUNC_ROW(T, kind, X, M, S, words)                          \
    T(ULVANE_DISTRIBUTION_CLASS(functor::kind##_distribution_functor_h<X, M, S>), \
      #kind "_distrfunc_" words "_handler")
// clang-format on

ULVANE_CLASS_FAMILY(ulvane::core::functor::register_distribution_classes, ULVANE_DISTRIBUTION_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_DISTRIBUTION_CLASSES
#undef ULVANE_DISTRPARAM_ROW
#undef ULVANE_DISTRFUNC_ROWS_OF_TWO_OR_THREE_FUNCTORS
#undef ULVANE_DISTRFUNC_ROWS_OF_ONE_FUNCTOR
#undef ULVANE_DISTRFUNC_ROW
#undef ULVANE_DISTRIBUTION_CLASS
