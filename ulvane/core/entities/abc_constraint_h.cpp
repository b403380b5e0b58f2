/*
 * Gives constraint nodes their shared behaviour: a stored name, which is also all that is saved,
 * and a visit that passes the visitor on to the parameters of the members.
 */
#include "ulvane/core/entities/abc_constraint_h.h"

#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::entities {

abc_constraint_h::~abc_constraint_h() = default;

void abc_constraint_h::visit_parameters(std::function<void(parameter_t&)> visitor, bool all) {
    visit_each_member_parameters(visitor, all);
}

// False tells the caller that no complete text was written; the stream is left untouched.
bool abc_constraint_h::write_formula(std::ostream&, formula_writer_t) const { return false; }

std::string abc_constraint_h::get_name() const { return m_name; }

void abc_constraint_h::set_name(const std::string& name) {
    if (&name != &m_name) m_name = name;
}

void abc_constraint_h::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_string(ar, m_name);
}

void abc_constraint_h::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_string(ar, m_name);
}

}  // namespace ulvane::core::entities
