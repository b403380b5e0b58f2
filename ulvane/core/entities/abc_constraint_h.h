#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ulvane/core/entities/abc_constraint_i.h"

namespace ulvane::core::entities {

// The base of every constraint node: a name (empty by default) and no text of its own.
class abc_constraint_h : public abc_constraint_i {
public:
    abc_constraint_h() = default;
    // The name; a fresh entity part.
    abc_constraint_h(const abc_constraint_h&) = default;
    abc_constraint_h& operator=(const abc_constraint_h&) = delete;
    ~abc_constraint_h() override;

    // Each operand's parameters, once per operand (the entity base would reach the operands'
    // operands once more at every level).
    void visit_parameters(std::function<void(parameter_t&)> visitor, bool all) override;
    // A constraint has no variables: its operands are parameters and constraints.
    void visit_variables(std::function<void(variable_t&)>, bool) override {}
    bool write_formula(std::ostream& out, formula_writer_t writer) const override;
    std::string get_name() const override;
    void set_name(const std::string& name) override;
    // Its content is the name.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    std::string m_name;
};

}  // namespace ulvane::core::entities
