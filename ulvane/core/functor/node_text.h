#pragma once

#include <iosfwd>
#include <string_view>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"

// How the operands of functor nodes write themselves into formula and GPU text.
namespace ulvane::core::functor {

// The writer of the parameter operands of a formula: the parameter's name (get_name).
const parameter_t::formula_writer_t& parameter_name_writer();

// A parameter operand's GPU text: emit_gpu_parameter.
void emit_gpu_operand(std::ostream& out, gpu_codegen_context_t& context, const parameter_t& operand);

// A functor operand's GPU text: its own emit_gpu_code.
template <class T>
void emit_gpu_operand(std::ostream& out, gpu_codegen_context_t& context, const functor_t<T>& operand) {
    operand.getp()->emit_gpu_code(out, context);
}

// The functor base's refusal of a kind without GPU text: "GPU JIT: this functor type does not
// support CUDA codegen yet", followed by ": " and the kind where one is named.
[[noreturn]] void throw_no_gpu_code(std::string_view kind = {});

// The GPU text is single-precision real code, which cannot carry complex values: a node with a
// complex value or operand refuses with "GPU JIT: complex <kind> node does not support CUDA
// codegen (the kernel text is real single precision)".
[[noreturn]] void throw_complex_gpu_code(const char* kind);

}  // namespace ulvane::core::functor
