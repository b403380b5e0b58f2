/*
 * Writes a conditional's GPU text as an if/else block that fills a result variable, and
 * instantiates the node classes. The block goes to the statement stream; only the variable's name
 * goes to the expression.
 */
#include "ulvane/core/functor/conditional_nodes.h"

#include <ostream>
#include <sstream>
#include <string>

#include "ulvane/core/functor/functor_node_h_impl.h"

namespace ulvane::core::functor {

namespace {

// The branch's statements captured into the block, then the assignment of its value. The capture
// is popped on every way out.
template <class Branch>
void write_branch(std::ostream& block, gpu_codegen_context_t& context, const Branch& branch, const std::string& name) {
    std::ostringstream statements, value;
    {
        // The inner scope ends the capture before the block is written. A conditional nested in
        // the branch sees the capture as its current stream, so its block lands inside this
        // branch.
        const gpu_codegen_context_t::statement_capture capture(context, statements);
        emit_gpu_operand(value, context, branch);
    }
    block << statements.str() << "            " << name << " = static_cast<double>(" << value.str() << ");\n";
}

}  // namespace

template <class Node>
void gpu_writer<conditional_kind>::emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node) {
    const std::string name = "_cond_res_" + std::to_string(context.next_name_number());
    std::ostream& block = context.current_statements();
    std::ostringstream condition;
    // Runs before the first write to block, because the condition may add statements to that same
    // stream and they would otherwise break into the if.
    emit_gpu_operand(condition, context, node.template operand<0>());
    block << "        double " << name << ";\n"
          << "        if (" << condition.str() << ") {\n";
    write_branch(block, context, node.template operand<1>(), name);
    block << "        } else {\n";
    write_branch(block, context, node.template operand<2>(), name);
    block << "        }\n";
    out << name;
}

#define ULVANE_NODE_INSTANCE(...) template class __VA_ARGS__;
ULVANE_CONDITIONAL_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
