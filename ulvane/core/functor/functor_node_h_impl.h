/*
 * Gives the node template its evaluation, its texts and its archive content. Each method chooses
 * at compile time between what the kind supplies and what the kernel supplies, so a node contains
 * only the branch that applies to it. Values flow from the operands, read one by one or as whole
 * blocks, into one function of the kind or kernel; texts are made by filling the kind's pattern
 * with the operands' own texts. Saving and loading mirror each other and must stay in step.
 */
#pragma once

// Member definitions of functor_node_h; included by the .cpp files that instantiate the node kinds.
#include <cstddef>
#include <ostream>
#include <sstream>
#include <tuple>
#include <utility>

#include "ulvane/core/entities/formula_pattern.h"
#include "ulvane/core/entities/operand_holder_h_impl.h"
#include "ulvane/core/functor/functor_node_h.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/functor/node_text.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::functor {

template <class Kernel, class Kind>
typename functor_node_h<Kernel, Kind>::value_type functor_node_h<Kernel, Kind>::evaluate() {
    // computes_complex needs both a complex value or operand and a complex_form that accepts the
    // operand values; a complex conditional, which has no such form, goes to the kernel's value()
    // below.
    if constexpr (computes_complex) {
        return std::apply(
            [](const auto&... operand) {
                // Braced initialisation reads the operands left to right.
                const std::tuple values{operand_value(operand)...};
                // The conversion to value_type lets the complex form return another type than the
                // node's, for instance when a node with complex operands has a real value.
                return std::apply([](auto... x) { return value_type(complex_form<Kind>::apply(x...)); }, values);
            },
            this->operands());
    } else {
        return this->value();
    }
}

template <class Kernel, class Kind>
void functor_node_h<Kernel, Kind>::evaluate_block(const evaluation_block& block, value_type* out) {
    // One operand that cannot be read as a block, or a function that cannot be called with plain
    // operand values, is enough to hand the whole node to the kernel's evaluation.
    if constexpr (!blocks_operands || !(computes_complex || computes_real)) {
        Kernel::evaluate_block(block, out);
    } else {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (operand_block(std::get<I>(this->operands()), block, std::get<I>(m_operand_blocks).get()), ...);
            // The buffers were allocated by the fold above, so get() now returns the same
            // pointers, already filled.
            const std::tuple values{std::get<I>(m_operand_blocks).get()...};
            if constexpr (computes_complex) {
                // Point k of the result depends on slot k of each buffer alone: with two operands,
                // out[3] comes from values[3] of the first and values[3] of the second.
                for (std::size_t k = 0; k < block.size; ++k)
                    out[k] = value_type(complex_form<Kind>::apply(std::get<I>(values)[k]...));
            } else if constexpr (vector_kind) {
                // The whole block goes through one call, which takes the point count, the operand
                // column and the output column in this order.
                Kind::block(block.size, std::get<I>(values)..., out);
            } else {
                // Real nodes without a block function of their own apply the same op_type to each
                // point, with the operands already evaluated for the whole block.
                for (std::size_t k = 0; k < block.size; ++k)
                    out[k] = value_type(Kernel::op_type::apply(std::get<I>(values)[k]...));
            }
        }
        (std::make_index_sequence<std::tuple_size_v<typename Kernel::operands_type>>{});
    }
}

template <class Kernel, class Kind>
std::string functor_node_h<Kernel, Kind>::get_formula() const {
    std::ostringstream out;
    // The pattern writer calls back with the number behind each $: for "sin($0)" it asks for
    // operand 0 between the parentheses. The operands may differ in type, so with_operand passes
    // the chosen one to a generic lambda, and write_operand's result goes back to the pattern
    // writer.
    entities::write_formula_pattern(out, Kind::formula, [&](std::size_t index) {
        return this->with_operand(
            index, [&](const auto& operand) { return write_operand(out, operand, parameter_name_writer()); });
    });
    return out.str();
}

template <class Kernel, class Kind>
void functor_node_h<Kernel, Kind>::emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const {
    // The order of the cases matters: a complex node is refused even if its kind has a GPU writer
    // or pattern, and a kind's own writer takes precedence over its pattern.
    if constexpr (complex_node) {
        throw_complex_gpu_code(Kind::name);
    } else if constexpr (requires { gpu_writer<Kind>::emit_gpu(out, context, *this); }) {
        // The writer receives the node itself and not just its operands' texts, so it can arrange
        // the operands freely in what it emits.
        gpu_writer<Kind>::emit_gpu(out, context, *this);
    } else if constexpr (Kind::gpu != nullptr) {
        // Uses the same $i pattern as the formula, but each operand writes GPU code through the
        // shared context. The callback returns true because an operand was written whenever it
        // returns.
        entities::write_formula_pattern(out, Kind::gpu, [&](std::size_t index) {
            return this->with_operand(index, [&](const auto& operand) {
                emit_gpu_operand(out, context, operand);
                return true;
            });
        });
    } else {
        Kernel::emit_gpu_code(out, context);
    }
}

template <class Kernel, class Kind>
void functor_node_h<Kernel, Kind>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    // The version passed in is ignored; if the family keeps version words, the one written here
    // belongs to the holder class. load() tests the same condition in the same order, and changing
    // only one of them would make the reader take content for a version or the reverse.
    if constexpr (Kernel::words != entities::version_words::none)
        serialization::save_class_version<typename Kernel::holder_type>(ar);
    this->save_content(ar);
}

template <class Kernel, class Kind>
void functor_node_h<Kernel, Kind>::load(serialization::input_archive_t& ar, std::uint32_t) {
    // The holder's version has to be consumed before the content, because save() put it there
    // first.
    if constexpr (Kernel::words != entities::version_words::none)
        serialization::load_class_version<typename Kernel::holder_type>(ar);
    this->load_content(ar);
}

}  // namespace ulvane::core::functor
