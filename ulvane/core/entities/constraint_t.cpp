/*
 * Defines the constraint handle as a thin layer over its implementation object: truth value,
 * violations and formula text are read through getp(), archive records go to the shared handle
 * helpers.
 */
#include "ulvane/core/entities/constraint_t.h"

#include "ulvane/core/entities/handle_record.h"

namespace ulvane::core {

constraint_t::~constraint_t() = default;

constraint_t constraint_t::make_from_handler(std::unique_ptr<implementation_type> impl) {
    return constraint_t(std::move(impl));
}

// The deep_copy tag selects the duplicating constructor; a plain copy of *this would share the
// implementation, so the two handles would not be independent.
constraint_t* constraint_t::clone() const { return new constraint_t(deep_copy, *this); }

bool constraint_t::write_formula(std::ostream& out, formula_writer_t writer) const {
    return getp()->write_formula(out, std::move(writer));
}

bool operand_value(const constraint_t& constraint) { return constraint.getp()->evaluate(); }

double operand_violation(const constraint_t& constraint) { return constraint.getp()->get_violation(); }

double operand_negated_violation(const constraint_t& constraint) { return constraint.getp()->get_negated_violation(); }

// The by-value call copies the writer, so the caller can pass the same one to its next operand.
bool write_operand(std::ostream& out, const constraint_t& constraint, const constraint_t::formula_writer_t& writer) {
    return constraint.write_formula(out, writer);
}

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_constraint_t(output_archive_t& ar, const constraint_t& constraint) { save_handle(ar, constraint); }

void load_constraint_t(input_archive_t& ar, constraint_t& constraint) { load_entity_handle(ar, constraint); }

}  // namespace ulvane::core::serialization
