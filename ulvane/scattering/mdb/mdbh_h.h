#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/element_db_t.h"
#include "ulvane/scattering/mdb/materials_db_t.h"
#include "ulvane/scattering/mdb/mdb_t.h"

namespace ulvane::scattering::mdb {

template <class H>
class mdbh_h : public abc_mdbi_h {
public:
    mdbh_h() = default;
    // The copy keeps the file names and the records: its element records are copies (sharing
    // their scattering factors), its material records are shared, as records never change.
    mdbh_h(const mdbh_h& other);

    mdbh_h* clone() const override;

    void load_material_database(const std::string& path, const std::string& directory) override;
    void save_material_database(const std::string& path) const override;
    void load_elements_database(const std::string& file, const std::string& directory) override;
    void save_elements_database(const std::string& path) const override;
    void clear_material_database() override;
    void clear_elements_database() override;
    void add_record(record_t record) override;
    void add_element(const std::string& symbol, element_info_t element) override;
    std::complex<double> get_scattering_factor(const element_t& entry, double q,
                                               const radiation_t& radiation) const override;
    std::complex<double> get_forward_scattering_factor(const element_t& entry,
                                                       const radiation_t& radiation) const override;
    std::complex<double> get_scattering_factor(const element_t& entry, double q, const source_t& source) const override;
    std::complex<double> get_forward_scattering_factor(const element_t& entry, const source_t& source) const override;
    float get_element_mass(const element_t& entry) const override;
    element_info_t get_element(const std::string& symbol) const override;
    record_t get_record(const std::string& name, int kind) const override;
    std::vector<std::string> get_crystal_names() const override;
    std::vector<std::string> get_amorphous_names() const override;
    std::vector<std::string> get_other_names() const override;
    record_t make_formula_record(const std::string& formula, double density) const override;

    // The material path, then the elements file name. Loading reads both and then both files,
    // resolved against the directory of the archive being read: the elements file always, the
    // material file when its path is not empty (an absolute path as it is). Nothing changes
    // unless both reads succeed.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;
    void save_with_tables(core::serialization::output_archive_t& ar) const override;
    void load_with_tables(core::serialization::input_archive_t& ar) override;

private:
    std::string m_material_path;
    std::string m_elements_file;
    element_db_t m_element_table;
    materials_db_t m_materials;
};

extern template class mdbh_h<mdb_t>;

}  // namespace ulvane::scattering::mdb
