#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/abc_parameter_i.h"

namespace ulvane::core::entities {

// The base of every parameter expression node. A node has no name, limits or error of its own,
// answers as the interface does for everything only a free parameter supports, and computes its
// value afresh from its operands on every `get_value`.
template <class P>
class abc_math_parameter_h : public abc_parameter_i<P> {
public:
    abc_math_parameter_h() = default;
    // The visible flag; a fresh entity part.
    abc_math_parameter_h(const abc_math_parameter_h&) = default;
    abc_math_parameter_h& operator=(const abc_math_parameter_h&) = delete;

    // Each operand's parameters, once per operand: an expression a * a + b reaches a twice and b
    // once (the entity base would reach the operands' operands once more).
    void visit_parameters(std::function<void(P&)> visitor, bool all) override;
    // A node has no variables: its operands are parameters. The entity base would walk the
    // operands and their operands again at every level, a cost that grows like the Fibonacci
    // numbers with the depth of the expression, to find nothing.
    void visit_variables(std::function<void(variable_t&)>, bool) override {}
    // Its content is the versioned interface part.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
};

}  // namespace ulvane::core::entities

extern template class ulvane::core::entities::abc_math_parameter_h<ulvane::core::parameter_t>;
