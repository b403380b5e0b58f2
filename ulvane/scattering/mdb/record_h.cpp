/*
 * Holds the data of amorphous and crystal records and writes and reads it in archives. The base
 * class stores and serializes the common fields; each derived class adds its kind and its unit
 * cell, and decides what surrounds the common fields in its record. Each save has a load that must
 * read the same items in the same order.
 */
#include "ulvane/scattering/mdb/record_h.h"

#include <utility>

#include "ulvane/core/serialization/archive.h"

namespace ulvane::scattering::mdb {

namespace sz = core::serialization;

template <class H>
abc_record_h<H>::abc_record_h(std::string name, double density, std::vector<element_t> elements)
    : m_name(std::move(name)), m_density(density), m_elements(std::move(elements)) {}

template <class H>
std::string abc_record_h<H>::get_name() const {
    return m_name;
}

template <class H>
double abc_record_h<H>::get_density() const {
    return m_density;
}

template <class H>
std::vector<element_t> abc_record_h<H>::get_elements() const {
    // Returns a copy of the list, so callers may move from or change it without altering the
    // record's own list, as make_formula_record does when it hands the entries to a new record.
    return m_elements;
}

template <class H>
void abc_record_h<H>::save_fields(sz::output_archive_t& ar) const {
    sz::save_string(ar, m_name);
    sz::save_value(ar, m_density);
    // The entries come last, after name and density; load_fields depends on this order.
    sz::save_vector(ar, m_elements);
}

template <class H>
void abc_record_h<H>::load_fields(sz::input_archive_t& ar) {
    sz::load_string(ar, m_name);
    sz::load_value(ar, m_density);
    sz::load_vector(ar, m_elements);
}

template <class H>
amorphous_record_h<H>* amorphous_record_h<H>::clone() const {
    return new amorphous_record_h(*this);
}

template <class H>
int amorphous_record_h<H>::get_kind() const {
    return amorphous_record_kind;
}

template <class H>
unitcell_record_t amorphous_record_h<H>::get_unit_cell() const {
    return {};
}

template <class H>
void amorphous_record_h<H>::save(sz::output_archive_t& ar, std::uint32_t) const {
    // Unlike the crystal record, no base version is written before the fields, so adding one would
    // shift everything load reads.
    this->save_fields(ar);
}

template <class H>
void amorphous_record_h<H>::load(sz::input_archive_t& ar, std::uint32_t) {
    this->load_fields(ar);
}

template <class H>
crystal_record_h<H>::crystal_record_h(std::string name, double density, std::vector<element_t> elements,
                                      unitcell_record_t unit_cell)
    : abc_record_h<H>(std::move(name), density, std::move(elements)), m_unit_cell(unit_cell) {}

template <class H>
crystal_record_h<H>* crystal_record_h<H>::clone() const {
    return new crystal_record_h(*this);
}

template <class H>
int crystal_record_h<H>::get_kind() const {
    return crystal_record_kind;
}

template <class H>
unitcell_record_t crystal_record_h<H>::get_unit_cell() const {
    return m_unit_cell;
}

template <class H>
void crystal_record_h<H>::save(sz::output_archive_t& ar, std::uint32_t) const {
    // The base version precedes the common fields because load consumes it first; the unit cell
    // closes the record.
    sz::save_class_version<abc_record_h<H>>(ar);
    this->save_fields(ar);
    sz::save_unitcell_record_t(ar, m_unit_cell);
}

template <class H>
void crystal_record_h<H>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_class_version<abc_record_h<H>>(ar);
    this->load_fields(ar);
    sz::load_unitcell_record_t(ar, m_unit_cell);
}

// These instantiations supply the definitions that the header declares extern for record_t.
template class abc_record_h<record_t>;
template class amorphous_record_h<record_t>;
template class crystal_record_h<record_t>;

}  // namespace ulvane::scattering::mdb
