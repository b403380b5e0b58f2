/*
 * Gives functor nodes their common text helpers: a writer that prints parameters by name, the GPU
 * text of a parameter operand, and the exceptions for nodes that have no GPU text.
 */
#include "ulvane/core/functor/node_text.h"

#include <ostream>
#include <string>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::functor {

namespace {

void write_parameter_name(std::ostream& out, const parameter_t& parameter) { out << parameter.getp()->get_name(); }

}  // namespace

const parameter_t::formula_writer_t& parameter_name_writer() {
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const parameter_t::formula_writer_t writer(write_parameter_name);
    return writer;
}

void emit_gpu_operand(std::ostream& out, gpu_codegen_context_t& context, const parameter_t& operand) {
    emit_gpu_parameter(out, context, operand);
}

void throw_no_gpu_code(std::string_view kind) {
    std::string message = "GPU JIT: this functor type does not support CUDA codegen yet";
    // A kind "foo" ends the message with ": foo"; an empty one adds nothing.
    if (!kind.empty()) message.append(": ").append(kind);
    throw_ulvane_exc(message);
}

void throw_complex_gpu_code(const char* kind) {
    throw_ulvane_exc(std::string("GPU JIT: complex ") + kind +
                     " node does not support CUDA codegen (the kernel text is real single precision)");
}

}  // namespace ulvane::core::functor
