/*
 * Keeps material records in three pairs of lists, one pair per kind, with the name of each record
 * at the same index in the list beside it. add and find select the pair through a table indexed by
 * kind, and find depends on the two lists staying in step. Saving writes the record lists first
 * and then the name lists, and loading checks that their lengths agree before replacing the
 * database.
 */
#include "ulvane/scattering/mdb/materials_db_t.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/mdb/sequence_record.h"

namespace ulvane::scattering::mdb {

namespace {

// The pair of lists of each kind, indexed by kind.
struct kind_lists_t {
    std::vector<record_t> materials_db_t::*records;
    std::vector<std::string> materials_db_t::*names;
};

// The position in this table is the kind number: 0 amorphous, 1 crystal, 2 other. The file order
// differs, with crystal first, so neither order can be taken from the other.
constexpr kind_lists_t lists_by_kind[] = {
    {&materials_db_t::amorphous_records, &materials_db_t::amorphous_names},
    {&materials_db_t::crystal_records, &materials_db_t::crystal_names},
    {&materials_db_t::other_records, &materials_db_t::other_names},
};

// Gives null for a kind outside 0 to 2, which add answers by storing nothing and find by returning
// an empty record.
const kind_lists_t* lists_of(int kind) {
    return kind >= 0 && kind < static_cast<int>(std::size(lists_by_kind)) ? &lists_by_kind[kind] : nullptr;
}

}  // namespace

// The name is copied before the record is moved into its list, as the moved-from handle can no
// longer be asked for it. Names are not checked for duplicates.
void materials_db_t::add(record_t record) {
    const kind_lists_t* lists = lists_of(record.getp()->get_kind());
    if (!lists) return;
    (this->*lists->names).push_back(record.getp()->get_name());
    (this->*lists->records).push_back(std::move(record));
}

record_t materials_db_t::find(const std::string& name, int kind) const {
    const kind_lists_t* lists = lists_of(kind);
    if (!lists) return {};
    // A linear search by name whose index is then used in the record list. When a name occurs
    // twice within a kind, the record added first is returned.
    const auto& names = this->*lists->names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return (this->*lists->records)[i];
    return {};
}

void materials_db_t::clear() { *this = materials_db_t(); }

}  // namespace ulvane::scattering::mdb

namespace ulvane::core::serialization {

using scattering::record_t;
using scattering::mdb::load_sequence;
using scattering::mdb::materials_db_t;
using scattering::mdb::save_sequence;

namespace {

// find uses an index from the names to reach into the records, so lists of different length must
// not get into the database.
void check_parallel(const std::vector<record_t>& records, const std::vector<std::string>& names, const char* kind) {
    if (records.size() != names.size())
        throw std::runtime_error(std::string("material database file holds ") + std::to_string(records.size()) + " " +
                                 kind + " records but " + std::to_string(names.size()) + " names");
}

}  // namespace

void save_materials_db_t(output_archive_t& ar, const materials_db_t& materials) {
    save_class_version<materials_db_t>(ar);
    // The order of both loops is part of the file format and has to match the loops in
    // load_materials_db_t.
    for (const auto* records : {&materials.crystal_records, &materials.amorphous_records, &materials.other_records})
        save_sequence(ar, *records, save_record_t);
    for (const auto* names : {&materials.crystal_names, &materials.amorphous_names, &materials.other_names})
        save_sequence(ar, *names, save_string);
}

void load_materials_db_t(input_archive_t& ar, materials_db_t& materials) {
    load_class_version<materials_db_t>(ar);
    // Everything is read into a local object and moved over at the end, so a read error or a
    // length mismatch leaves the existing database unchanged.
    materials_db_t loaded;
    // A record is at least its pointer id, a name at least its length.
    for (auto* records : {&loaded.crystal_records, &loaded.amorphous_records, &loaded.other_records})
        load_sequence(ar, *records, 4, load_record_t);
    for (auto* names : {&loaded.crystal_names, &loaded.amorphous_names, &loaded.other_names})
        load_sequence(ar, *names, 8, load_string);
    check_parallel(loaded.crystal_records, loaded.crystal_names, "crystal");
    check_parallel(loaded.amorphous_records, loaded.amorphous_names, "amorphous");
    check_parallel(loaded.other_records, loaded.other_names, "other");
    materials = std::move(loaded);
}

}  // namespace ulvane::core::serialization
