#pragma once

#include <cstdint>
#include <ostream>

#include "ulvane/core/entities/abc_constraint_h.h"
#include "ulvane/core/entities/bool_ops.h"
#include "ulvane/core/entities/constraint_t.h"

// The constraint nodes, all instantiated in constraint_nodes.cpp.
namespace ulvane::core::entities {

// A constraint node of a kernel over abc_constraint_h: its answers are the kernel's, its text
// the kind's formula (none for a kernel without an op), its clone a copy of its own class.
template <class Kernel>
class constraint_node_h final : public Kernel {
public:
    using Kernel::Kernel;

    constraint_node_h* clone() const override { return new constraint_node_h(*this); }
    bool evaluate() const override { return this->value(); }
    double get_violation() const override { return this->violation(); }
    double get_negated_violation() const override { return this->negated_violation(); }
    bool write_formula(std::ostream& out, abc_constraint_i::formula_writer_t writer) const override;
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
};

#define ULVANE_CONSTRAINT_COMPARISON(kind, op, measure, test, negated_measure, negated_test) \
    template <class C>                                                                       \
    using bool_##kind##_operator_h = constraint_node_h<kind##_operator_h<abc_constraint_h, parameter_t, parameter_t>>;
ULVANE_COMPARISONS(ULVANE_CONSTRAINT_COMPARISON)
#undef ULVANE_CONSTRAINT_COMPARISON

#define ULVANE_CONSTRAINT_LOGICAL(kind, text, op, combine, combine_negated) \
    template <class C>                                                      \
    using bool_##kind##_operator_h = constraint_node_h<kind##_operator_h<abc_constraint_h, C, C>>;
ULVANE_LOGICAL_OPERATORS(ULVANE_CONSTRAINT_LOGICAL)
#undef ULVANE_CONSTRAINT_LOGICAL

template <class C>
using bool_logical_not_operator_h = constraint_node_h<logical_not_operator_h<abc_constraint_h, C>>;
template <class C>
using bool_close_to_h = constraint_node_h<close_to_h<abc_constraint_h, parameter_t, parameter_t>>;

// A constant truth value (false by default); it has no text.
template <class C>
class bool_value_h final : public abc_constraint_h {
public:
    bool_value_h() = default;
    explicit bool_value_h(bool value) : m_value(value) {}
    bool_value_h(const bool_value_h&) = default;

    bool_value_h* clone() const override { return new bool_value_h(*this); }
    bool evaluate() const override { return m_value; }
    double get_violation() const override { return m_value ? 0.0 : strict_violation; }
    double get_negated_violation() const override { return m_value ? strict_violation : 0.0; }
    // The base part, then the value (one byte).
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    bool m_value = false;
};

// Registers the eleven constraint classes and the version of constraint_t; start-up calls it
// after the settings. Repeating it changes nothing.
void register_constraint_classes();

}  // namespace ulvane::core::entities
