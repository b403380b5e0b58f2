#pragma once

#include <tuple>

#include "ulvane/core/entities/operand_holder_h.h"

namespace ulvane::core::entities {

// The kernel of one node kind over its operand holder. Op is the kind's op type: its formula
// pattern (formula_pattern.h) and its answers as static functions of the operand handles:
// `evaluate`, and for comparisons and logical kinds `violation` and `negated_violation`. Operand
// values are read through `operand_value` of the handle types (found by argument-dependent
// lookup), so a kernel works over parameter, constraint and functor operands alike.
template <class Op, class Holder>
class operator_kernel_h : public Holder {
public:
    using Holder::Holder;
    using op_type = Op;
    using holder_type = Holder;
    static constexpr version_words words = Holder::family::words;

    auto value() const {
        return std::apply([](const auto&... operand) { return Op::evaluate(operand...); }, this->operands());
    }
    double violation() const {
        return std::apply([](const auto&... operand) { return Op::violation(operand...); }, this->operands());
    }
    double negated_violation() const {
        return std::apply([](const auto&... operand) { return Op::negated_violation(operand...); }, this->operands());
    }
};

// Op base of the kinds that are a function of their operands' values: each value is read once, in
// operand order, and handed to Derived::apply.
template <class Derived>
struct value_op {
    template <class... A>
    static auto evaluate(const A&... operands) {
        // Braced initialisation reads the operands left to right.
        const std::tuple values{operand_value(operands)...};
        return std::apply([](auto... x) { return Derived::apply(x...); }, values);
    }
};

}  // namespace ulvane::core::entities
