/*
 * Chooses how a real power is written as GPU text and instantiates the arithmetic node classes.
 * The exponent is tested first for anything that can vary, then for a small whole value, and the
 * resulting count selects the form that emit_gpu writes.
 */
#include "ulvane/core/functor/arithmetic_nodes.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "ulvane/core/functor/functor_node_h_impl.h"

namespace ulvane::core::functor {

namespace {

int integer_from_1_to_8(double value) {
    // The range test precedes the cast, and NaN fails it: 3.0 gives 3, while 2.5 and 9.0 give 0.
    return value >= 1.0 && value <= 8.0 && value == std::trunc(value) ? static_cast<int>(value) : 0;
}

// Whether the value can change between points or launches: the exponent reaches a variable
// (visible or not) or a free parameter.
template <class H>
bool varies(H exponent) {
    bool found = false;
    exponent.visit_parameters([&](parameter_t&) { found = true; }, true);
    exponent.visit_variables([&](variable_t&) { found = true; }, true);
    return found;
}

template <class H>
int count_of(const H& exponent) {
    try {
        // Testing varies first keeps a variable's momentary value, say 2.0, from being fixed into
        // the text.
        return varies(exponent) ? 0 : integer_from_1_to_8(operand_value(exponent));
    } catch (...) {
        return 0;
    }
}

}  // namespace

int repeated_product_count(const functor_t<double>& exponent) { return count_of(exponent); }

int repeated_product_count(const parameter_t& exponent) { return count_of(exponent); }

template <class Node>
void gpu_writer<power_kind>::emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node) {
    const auto& base = node.template operand<0>();
    const auto& exponent = node.template operand<1>();
    const int count = repeated_product_count(exponent);
    if (count == 0) {
        out << "ulvane_pow(";
        emit_gpu_operand(out, context, base);
        out << ", ";
        emit_gpu_operand(out, context, exponent);
        out << ")";
        return;
    }
    std::ostringstream base_text;
    emit_gpu_operand(base_text, context, base);
    out << "(";
    // A count of 3 writes ((b)*(b)*(b)); the inner parentheses keep a base such as x + 1 whole.
    for (int i = 0; i < count; ++i) out << (i ? "*(" : "(") << base_text.str() << ")";
    out << ")";
}

// Supplies the definitions for the header's extern template declarations, from the same list.
#define ULVANE_NODE_INSTANCE(...) template class __VA_ARGS__;
ULVANE_ARITHMETIC_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
