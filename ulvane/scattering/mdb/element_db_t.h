#pragma once

#include <complex>
#include <string>
#include <unordered_map>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/element_info_t.h"
#include "ulvane/scattering/mdb/element_t.h"
#include "ulvane/scattering/mdb/radiation_t.h"

namespace ulvane::scattering::mdb {

// The element table of the database: one element record per element symbol.
class element_db_t {
public:
    using table_t = std::unordered_map<std::string, element_info_t>;

    // Empty, with 8 buckets and a maximum load factor of 1.
    element_db_t();

    // The record of a symbol; std::out_of_range "invalid unordered_map<K, T> key" when absent.
    const element_info_t& at(const std::string& symbol) const;
    // Inserts unless the symbol is present: the first record stays.
    void add(const std::string& symbol, element_info_t element);
    void clear() { m_table.clear(); }
    const table_t& table() const { return m_table; }

    // The complex scattering factor of a record entry in ångström, forward or at q (1/Å). Only
    // X-rays and neutrons look anything up; other kinds give 0. An empty factor handle on the
    // way is "scattering factor is unknown"; an energy outside a table is an interpolation error.
    std::complex<double> forward_scattering_factor(const element_t& entry, const radiation_t& radiation) const;
    std::complex<double> scattering_factor(const element_t& entry, double q, const radiation_t& radiation) const;
    // The mass of the entry's isotope less the mass of its ion charge's electrons (atomic mass
    // units); an isotope the element does not know is an ulvane_exc naming it.
    float element_mass(const element_t& entry) const;

private:
    table_t m_table;
};

}  // namespace ulvane::scattering::mdb

namespace ulvane::core::serialization {

// Class version (first time), u64 entry count, then per entry the symbol and the element record
// handle, in the table's iteration order. Loading inserts in file order, the first of a repeated
// symbol staying, and replaces the table only when the whole record has been read.
void save_element_db_t(output_archive_t& ar, const scattering::mdb::element_db_t& elements);
void load_element_db_t(input_archive_t& ar, scattering::mdb::element_db_t& elements);

}  // namespace ulvane::core::serialization
