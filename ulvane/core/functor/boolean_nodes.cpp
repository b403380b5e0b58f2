/*
 * Writes the GPU text of the tolerance test and holds the one explicit instantiation of each class
 * in ULVANE_BOOLEAN_NODE_CLASSES.
 */
#include "ulvane/core/functor/boolean_nodes.h"

#include <ostream>

#include "ulvane/core/functor/functor_node_h_impl.h"

namespace ulvane::core::functor {

// The tolerances are read before anything is written.
template <class Node>
void gpu_writer<close_to_kind>::emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node) {
    const double abs_tol = node.abs_tol().get_double_value();
    const double rel_tol = node.rel_tol().get_double_value();
    out << "[&]() -> bool { double _l=";
    emit_gpu_operand(out, context, node.template operand<0>());
    out << "; double _r=";
    emit_gpu_operand(out, context, node.template operand<1>());
    // The relative tolerance scales with the left operand alone, so order matters: with a=0 and
    // t=0.5, l=1 and r=2 fail (1<=0.5), while l=2 and r=1 pass (1<=1).
    out << "; return fabsf(_l-_r)<=" << format_gpu_number(abs_tol, gpu_number_form::six_digits) << "+"
        << format_gpu_number(rel_tol, gpu_number_form::six_digits) << "*fabsf(_l); }()";
}

#define ULVANE_NODE_INSTANCE(...) template class __VA_ARGS__;
ULVANE_BOOLEAN_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
