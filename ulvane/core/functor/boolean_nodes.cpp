#include "ulvane/core/functor/boolean_nodes.h"

#include <cmath>
#include <ostream>

#include "ulvane/core/functor/functor_node_h_impl.h"

namespace ulvane::core::functor {

namespace {

// A tolerance in the stream's own number format; an infinity or a NaN as CUDA spells them.
void write_tolerance(std::ostream& out, double value) {
    if (std::isfinite(value))
        out << value;
    else
        out << gpu_non_finite(value);
}

}  // namespace

// The tolerances are read before anything is written.
template <class Node>
void gpu_writer<close_to_kind>::emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node) {
    const double abs_tol = node.abs_tol().get_double_value();
    const double rel_tol = node.rel_tol().get_double_value();
    out << "[&]() -> bool { double _l=";
    emit_gpu_operand(out, context, node.template operand<0>());
    out << "; double _r=";
    emit_gpu_operand(out, context, node.template operand<1>());
    out << "; return fabsf(_l-_r)<=";
    write_tolerance(out, abs_tol);
    out << "+";
    write_tolerance(out, rel_tol);
    out << "*fabsf(_l); }()";
}

#define ULVANE_NODE_INSTANCE(...) template class __VA_ARGS__;
ULVANE_BOOLEAN_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
