/*
 * Writes the formula and GPU text of the reduction nodes, forwards their records to the kernel's
 * save and load, and instantiates one class for each row of ULVANE_REDUCTIONS. The numeric
 * reduction itself is left to the kernel, and the texts are built by walking the same operand list
 * in order.
 */
#include "ulvane/core/functor/reduction_nodes.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

#include "ulvane/core/entities/array_math_handler_h_impl.h"
#include "ulvane/core/functor/node_text.h"

namespace ulvane::core::functor {

template <class Kernel>
std::string reduction_functor_h<Kernel>::get_formula() const {
    std::ostringstream out;
    out << Kernel::op_type::name << "(";
    // The separator is empty for the first operand only, and an empty list gives the name followed
    // by "()".
    const char* separator = "";
    for (const auto& arg : this->args()) {
        out << separator;
        write_operand(out, arg, parameter_name_writer());
        separator = ", ";
    }
    out << ")";
    return out.str();
}

template <class Kernel>
void reduction_functor_h<Kernel>::emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const {
    constexpr const char* function = Kernel::op_type::gpu_function;
    // The choice is made at compile time from the kind's gpu_function, so the branch that streams
    // the function text is not instantiated with a null pointer.
    if constexpr (function == nullptr) {
        Kernel::emit_gpu_code(out, context);
    } else {
        const auto& args = this->args();
        if (args.empty()) throw std::out_of_range("invalid vector subscript");
        // The opening text of all calls comes first, since the nesting is to the left. Three
        // operands a, b, c give "fmaxf(" twice, then a, then ", b)" and ", c)". A single operand
        // is written bare, with no call around it.
        for (std::size_t i = 1; i < args.size(); ++i) out << function;
        emit_gpu_operand(out, context, args.front());
        for (std::size_t i = 1; i < args.size(); ++i) {
            out << ", ";
            emit_gpu_operand(out, context, args[i]);
            out << ")";
        }
    }
}

template <class Kernel>
void reduction_functor_h<Kernel>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    this->save_record(ar);
}

template <class Kernel>
void reduction_functor_h<Kernel>::load(serialization::input_archive_t& ar, std::uint32_t) {
    this->load_record(ar);
}

#define ULVANE_REDUCTION_FUNCTOR_INSTANCE(kind, scratch, expression, pair_text, gpu_text) \
    template class reduction_functor_h<entities::kind##_handler_h<abc_functor_h<functor_t<double>>, functor_t<double>>>;
ULVANE_REDUCTIONS(ULVANE_REDUCTION_FUNCTOR_INSTANCE)
#undef ULVANE_REDUCTION_FUNCTOR_INSTANCE

}  // namespace ulvane::core::functor
