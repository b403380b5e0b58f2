#pragma once

#include <iosfwd>
#include <memory>

#include "ulvane/core/entities/abc_constraint_i.h"
#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/record_of.h"

namespace ulvane::core {

// The handle of a constraint. Copies share the implementation; the deep_copy constructor and
// `clone` duplicate the whole constraint tree (its free parameters stay shared), so a copied
// node never shares a constraint with its source.
class constraint_t : public entity_t<entities::abc_constraint_i> {
public:
    using implementation_type = entities::abc_constraint_i;
    using formula_writer_t = implementation_type::formula_writer_t;

    using entity_t::entity_t;
    constraint_t() = default;
    constraint_t(const constraint_t&) = default;
    constraint_t(constraint_t&&) noexcept = default;
    constraint_t& operator=(const constraint_t&) = default;
    constraint_t& operator=(constraint_t&&) noexcept = default;
    ~constraint_t() override;

    // Takes over a new implementation and wires it.
    static constraint_t make_from_handler(std::unique_ptr<implementation_type> impl);

    constraint_t* clone() const override;
    // The implementation's text, written with a copy of the writer.
    bool write_formula(std::ostream& out, formula_writer_t writer) const;
};

// What constraint and conditional nodes read from a constraint operand.
bool operand_value(const constraint_t& constraint);
double operand_violation(const constraint_t& constraint);
double operand_negated_violation(const constraint_t& constraint);
// Writes a constraint operand of a formula; answers whether it wrote a complete text.
bool write_operand(std::ostream& out, const constraint_t& constraint, const constraint_t::formula_writer_t& writer);

}  // namespace ulvane::core

namespace ulvane::core::serialization {

// The handle record, as for parameters: class version of constraint_t, then the named pointer record.
void save_constraint_t(output_archive_t& ar, const constraint_t& constraint);
void load_constraint_t(input_archive_t& ar, constraint_t& constraint);
template <>
struct record_of<constraint_t> : record_by<save_constraint_t, load_constraint_t> {};

}  // namespace ulvane::core::serialization

extern template class ulvane::core::event_dispatcher_t<ulvane::core::entities::abc_constraint_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::entities::abc_constraint_i>;
