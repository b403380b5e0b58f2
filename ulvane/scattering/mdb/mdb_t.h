#pragma once

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/mdb/element_info_t.h"
#include "ulvane/scattering/mdb/element_t.h"
#include "ulvane/scattering/mdb/mdb_entity.h"
#include "ulvane/scattering/mdb/radiation_t.h"
#include "ulvane/scattering/mdb/record_t.h"

namespace ulvane::scattering::mdb {

// The material database: an element table (element records by symbol) and material records in
// three lists by kind, filled from the elements and material database files. The operations from
// get_scattering_factor to get_other_names only read and may run on several threads at once; the
// others must not overlap any other use of the same database.
class abc_mdbi_h : public mdb_entity_i {
public:
    abc_mdbi_h* clone() const override = 0;

    // Reads the material file at `path` (not joined with `directory`) and remembers the path
    // relative to `directory`. On failure the database is as it was.
    virtual void load_material_database(const std::string& path, const std::string& directory) = 0;
    virtual void save_material_database(const std::string& path) const = 0;
    // Reads the elements file `file` inside `directory` (a name that leaves it is refused) and
    // remembers `file`. On failure the database is as it was.
    virtual void load_elements_database(const std::string& file, const std::string& directory) = 0;
    virtual void save_elements_database(const std::string& path) const = 0;
    virtual void clear_material_database() = 0;
    virtual void clear_elements_database() = 0;
    // Appends the record and its name to the lists of its kind (another kind is ignored).
    virtual void add_record(record_t record) = 0;
    // Inserts unless the symbol is present (the first record stays).
    virtual void add_element(const std::string& symbol, element_info_t element) = 0;
    // The complex scattering factor (ångström) of one record entry for a radiation, at q (1/Å)
    // or forward. Failures are ulvane_exc "Error while calculating scattering factor for '<symbol>': ...".
    virtual std::complex<double> get_scattering_factor(const element_t& entry, double q,
                                                       const radiation_t& radiation) const = 0;
    virtual std::complex<double> get_forward_scattering_factor(const element_t& entry,
                                                               const radiation_t& radiation) const = 0;
    // The same for a source, whose radiation is taken inside the computation: an empty source is
    // reported as a failure of the element's factor.
    virtual std::complex<double> get_scattering_factor(const element_t& entry, double q,
                                                       const source_t& source) const = 0;
    virtual std::complex<double> get_forward_scattering_factor(const element_t& entry,
                                                               const source_t& source) const = 0;
    // The entry's isotope mass less its ion's electrons (u); an unknown isotope is an ulvane_exc.
    virtual float get_element_mass(const element_t& entry) const = 0;
    // std::out_of_range "invalid unordered_map<K, T> key" for an unknown symbol.
    virtual element_info_t get_element(const std::string& symbol) const = 0;
    // The first record of that kind and name; ulvane_exc "Material record not found: <name>".
    virtual record_t get_record(const std::string& name, int kind) const = 0;
    virtual std::vector<std::string> get_crystal_names() const = 0;
    virtual std::vector<std::string> get_amorphous_names() const = 0;
    virtual std::vector<std::string> get_other_names() const = 0;
    // A new amorphous record named `formula`, not added to the database: the entries of the
    // amorphous record of that name, or else those of the parsed formula.
    virtual record_t make_formula_record(const std::string& formula, double density) const = 0;

    // The database with its tables, for an archive that travels without the files (a pickle, a
    // copy): its two file names, then its element table and its material records as its files
    // hold them. Loading reads no file, and changes nothing unless the whole record was read.
    virtual void save_with_tables(core::serialization::output_archive_t& ar) const = 0;
    virtual void load_with_tables(core::serialization::input_archive_t& ar) = 0;
};

}  // namespace ulvane::scattering::mdb

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_mdbi_h, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_mdbi_h>;

namespace ulvane::scattering {

// The error of a database handle without implementation.
class mdb_impl_exc : public ulvane_exc {
public:
    mdb_impl_exc();
};

class mdb_t : public core::entity_t<mdb::abc_mdbi_h> {
public:
    using entity_t::entity_t;

    mdb_t* clone() const override;

    // The amorphous record of that name. Both throw (as its ulvane_exc part) mdb_impl_exc on a
    // handle without implementation.
    record_t get_record(const std::string& name) const;
    record_t make_formula_record(const std::string& formula, double density) const;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_mdb_t(output_archive_t& ar, const scattering::mdb_t& database);
void load_mdb_t(input_archive_t& ar, scattering::mdb_t& database);
template <>
struct record_of<scattering::mdb_t> : record_by<save_mdb_t, load_mdb_t> {};

}  // namespace ulvane::core::serialization
