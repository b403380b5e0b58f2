/*
 * Keeps the element table and the material records in memory and answers lookups and
 * scattering-factor requests from them. Loading a database file replaces the matching table and
 * remembers the file's name. The plain archive record holds just the two names and reads the files
 * again on load, while the record with tables carries the contents as well. Both archive loads
 * fill local variables first and move them into the members at the end, so a read that throws
 * leaves the database as it was.
 */
#include "ulvane/scattering/mdb/mdbh_h.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/mdb/database_files.h"
#include "ulvane/scattering/mdb/database_path.h"
#include "ulvane/scattering/mdb/formula_record.h"
#include "ulvane/scattering/mdb/record_h.h"

namespace ulvane::scattering::mdb {

namespace sz = core::serialization;

namespace {

// Runs the computation and rethrows any std::exception as an ulvane_exc that names the entry: for
// an entry "Fe" and an inner message "no data", the text ends in "for 'Fe': no data". Work has to
// happen inside the callable to get this prefix.
template <class F>
std::complex<double> factor_of(const element_t& entry, F&& compute) {
    try {
        return compute();
    } catch (const std::exception& error) {
        throw_ulvane_exc("Error while calculating scattering factor for '" + entry.name + "': " + error.what());
    }
}

}  // namespace

template <class H>
mdbh_h<H>::mdbh_h(const mdbh_h& other)
    : abc_mdbi_h(other),
      m_material_path(other.m_material_path),
      m_elements_file(other.m_elements_file),
      m_materials(other.m_materials) {
    // The table is filled here rather than in the initializer list so that deep_copy is applied to
    // each element before it is inserted.
    for (const auto& [symbol, element] : other.m_element_table.table())
        m_element_table.add(symbol, element_info_t(core::deep_copy, element));
}

template <class H>
mdbh_h<H>* mdbh_h<H>::clone() const {
    return new mdbh_h(*this);
}

template <class H>
void mdbh_h<H>::load_material_database(const std::string& path, const std::string& directory) {
    // If the read throws, the assignment does not happen and the previous records stay.
    m_materials = read_material_file(path, directory);
    m_material_path = path_relative_to(path, directory);
}

template <class H>
void mdbh_h<H>::save_material_database(const std::string& path) const {
    write_material_file(path, m_materials);
}

template <class H>
void mdbh_h<H>::load_elements_database(const std::string& file, const std::string& directory) {
    m_element_table = read_elements_file(file, directory);
    m_elements_file = file;
}

template <class H>
void mdbh_h<H>::save_elements_database(const std::string& path) const {
    write_elements_file(path, m_element_table);
}

template <class H>
void mdbh_h<H>::clear_material_database() {
    // The remembered path is kept, so a plain save after clearing still names the file, and
    // loading that record reads its materials again. Clearing the elements works the same way.
    m_materials.clear();
}

template <class H>
void mdbh_h<H>::clear_elements_database() {
    m_element_table.clear();
}

template <class H>
void mdbh_h<H>::add_record(record_t record) {
    m_materials.add(std::move(record));
}

template <class H>
void mdbh_h<H>::add_element(const std::string& symbol, element_info_t element) {
    m_element_table.add(symbol, std::move(element));
}

template <class H>
std::complex<double> mdbh_h<H>::get_scattering_factor(const element_t& entry, double q,
                                                      const radiation_t& radiation) const {
    return factor_of(entry, [&] { return m_element_table.scattering_factor(entry, q, radiation); });
}

template <class H>
std::complex<double> mdbh_h<H>::get_forward_scattering_factor(const element_t& entry,
                                                              const radiation_t& radiation) const {
    return factor_of(entry, [&] { return m_element_table.forward_scattering_factor(entry, radiation); });
}

template <class H>
std::complex<double> mdbh_h<H>::get_scattering_factor(const element_t& e, double q, const source_t& s) const {
    // The source is converted inside the callable, not before it, so that the error of an empty
    // source also passes through factor_of and gets the element's name.
    return factor_of(e, [&] { return m_element_table.scattering_factor(e, q, radiation_of(s)); });
}

template <class H>
std::complex<double> mdbh_h<H>::get_forward_scattering_factor(const element_t& e, const source_t& s) const {
    return factor_of(e, [&] { return m_element_table.forward_scattering_factor(e, radiation_of(s)); });
}

template <class H>
float mdbh_h<H>::get_element_mass(const element_t& entry) const {
    return m_element_table.element_mass(entry);
}

template <class H>
element_info_t mdbh_h<H>::get_element(const std::string& symbol) const {
    return m_element_table.at(symbol);
}

template <class H>
record_t mdbh_h<H>::get_record(const std::string& name, int kind) const {
    record_t record = m_materials.find(name, kind);
    // The table reports a missing name, or a kind it has no list for, by an empty handle; callers
    // of this method get an exception instead and need no check of their own.
    if (record.empty()) throw_ulvane_exc("Material record not found: " + name);
    return record;
}

template <class H>
std::vector<std::string> mdbh_h<H>::get_crystal_names() const {
    return m_materials.crystal_names;
}

template <class H>
std::vector<std::string> mdbh_h<H>::get_amorphous_names() const {
    return m_materials.amorphous_names;
}

template <class H>
std::vector<std::string> mdbh_h<H>::get_other_names() const {
    return m_materials.other_names;
}

template <class H>
record_t mdbh_h<H>::make_formula_record(const std::string& formula, double density) const {
    // A stored amorphous record takes precedence over parsing, but lends only its entries. If
    // "SiO2" is stored with density 2.2, a call with "SiO2" and 2.0 returns the stored entries
    // with density 2.0.
    const record_t named = m_materials.find(formula, amorphous_record_kind);
    std::vector<element_t> elements = named.empty() ? formula_elements(formula) : named.getp()->get_elements();
    return record_t(std::make_unique<amorphous_record_h<record_t>>(formula, density, std::move(elements)));
}

template <class H>
void mdbh_h<H>::save(sz::output_archive_t& ar, std::uint32_t) const {
    // Only the names are written, so records or elements added in memory are not part of this
    // record; save_with_tables keeps them. The order must match load.
    sz::save_string(ar, m_material_path);
    sz::save_string(ar, m_elements_file);
}

template <class H>
void mdbh_h<H>::load(sz::input_archive_t& ar, std::uint32_t) {
    std::string material_path;
    std::string elements_file;
    sz::load_string(ar, material_path);
    sz::load_string(ar, elements_file);
    const std::string directory = ar.directory();
    // An empty path names no file: such a record is of a database that never read one.
    element_db_t elements = elements_file.empty() ? element_db_t() : read_elements_file(elements_file, directory);
    std::optional<materials_db_t> materials;
    if (!material_path.empty()) {
        // The path is resolved against the archive's directory for reading, then made relative to
        // that same directory, so the remembered path follows the place the archive was loaded
        // from.
        const std::string path = stored_material_file(material_path, directory);
        materials = read_material_file(path, directory);
        material_path = path_relative_to(path, directory);
    }
    // Every file read and path conversion is done by now; the members change only from here on, by
    // moves.
    if (materials) m_materials = std::move(*materials);
    m_element_table = std::move(elements);
    m_elements_file = std::move(elements_file);
    m_material_path = std::move(material_path);
}

template <class H>
void mdbh_h<H>::save_with_tables(sz::output_archive_t& ar) const {
    // The same two strings as in save come first, then the elements, then the materials.
    // load_with_tables reads in exactly this sequence, so a change here needs the same change
    // there.
    sz::save_string(ar, m_material_path);
    sz::save_string(ar, m_elements_file);
    sz::save_element_db_t(ar, m_element_table);
    sz::save_materials_db_t(ar, m_materials);
}

template <class H>
void mdbh_h<H>::load_with_tables(sz::input_archive_t& ar) {
    std::string material_path;
    std::string elements_file;
    sz::load_string(ar, material_path);
    sz::load_string(ar, elements_file);
    // Fresh local tables receive the data, so a failure in the materials does not leave new
    // elements beside old materials.
    element_db_t elements;
    sz::load_element_db_t(ar, elements);
    materials_db_t materials;
    sz::load_materials_db_t(ar, materials);
    m_material_path = std::move(material_path);
    m_elements_file = std::move(elements_file);
    m_element_table = std::move(elements);
    m_materials = std::move(materials);
}

// The member definitions are in this source file, so the extern declaration in the header relies
// on this instantiation; another handle type would need its own line here.
template class mdbh_h<mdb_t>;

}  // namespace ulvane::scattering::mdb
