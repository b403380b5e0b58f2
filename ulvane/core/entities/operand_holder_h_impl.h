#pragma once

// Save and load bodies of the operand layer; included by the .cpp files that instantiate nodes.
#include <cstddef>
#include <ostream>
#include <string_view>
#include <tuple>

#include "ulvane/core/entities/formula_pattern.h"
#include "ulvane/core/entities/handle_record.h"
#include "ulvane/core/entities/operand_holder_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"

namespace ulvane::core::entities {

template <class Family, class Base, class... Operands>
void operand_holder_h<Family, Base, Operands...>::save_content(serialization::output_archive_t& ar) const {
    serialization::save_base_part<Base>(ar, *this);
    std::apply([&](const auto&... operand) { (serialization::save_handle(ar, operand), ...); }, m_operands);
}

template <class Family, class Base, class... Operands>
void operand_holder_h<Family, Base, Operands...>::load_content(serialization::input_archive_t& ar) {
    serialization::load_base_part<Base>(ar, *this);
    std::apply([&](auto&... operand) { (serialization::load_entity_handle(ar, operand), ...); }, m_operands);
}

// The class versions a node of this kernel writes ahead of its content.
template <class Kernel>
void save_version_words(serialization::output_archive_t& ar) {
    if constexpr (Kernel::words == version_words::kernel_and_holder) serialization::save_class_version<Kernel>(ar);
    if constexpr (Kernel::words != version_words::none)
        serialization::save_class_version<typename Kernel::holder_type>(ar);
}

template <class Kernel>
void load_version_words(serialization::input_archive_t& ar) {
    if constexpr (Kernel::words == version_words::kernel_and_holder) serialization::load_class_version<Kernel>(ar);
    if constexpr (Kernel::words != version_words::none)
        serialization::load_class_version<typename Kernel::holder_type>(ar);
}

// The whole record of a node after its named pointer record: version words, then content.
template <class Kernel>
void save_node(serialization::output_archive_t& ar, const Kernel& node) {
    save_version_words<Kernel>(ar);
    node.save_content(ar);
}

template <class Kernel>
void load_node(serialization::input_archive_t& ar, Kernel& node) {
    load_version_words<Kernel>(ar);
    node.load_content(ar);
}

// The formula text of a node: a pattern of its kind (its formula unless another is named), each
// operand written by its handle type's `write_operand` (found by argument-dependent lookup).
template <class Kernel, class Writer>
bool write_node_formula(std::ostream& out, const Kernel& node, const Writer& writer,
                        std::string_view pattern = Kernel::op_type::formula) {
    return write_formula_pattern(out, pattern, [&](std::size_t index) {
        return node.with_operand(index, [&](const auto& operand) { return write_operand(out, operand, writer); });
    });
}

}  // namespace ulvane::core::entities
