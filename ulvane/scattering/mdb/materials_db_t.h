#pragma once

#include <string>
#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/record_t.h"

namespace ulvane::scattering::mdb {

// The material records of the database in three lists by kind, each with the parallel list of
// the records' names (entry i names record i).
struct materials_db_t {
    std::vector<record_t> crystal_records;
    std::vector<record_t> amorphous_records;
    std::vector<record_t> other_records;
    std::vector<std::string> crystal_names;
    std::vector<std::string> amorphous_names;
    std::vector<std::string> other_names;

    // Appends the record and its name to the lists of its kind; a record of any other kind is
    // ignored. Names are not checked for duplicates.
    void add(record_t record);
    // The first record of that kind and name; an empty handle for no match or another kind.
    record_t find(const std::string& name, int kind) const;
    void clear();
};

}  // namespace ulvane::scattering::mdb

namespace ulvane::core::serialization {

// Class version (first time), the crystal, amorphous and other records (each a u64 count and
// record handles), then the three name lists (each a u64 count and strings). Loading refuses a
// name list whose length differs from its record list, and replaces the lists only when the
// whole record has been read.
void save_materials_db_t(output_archive_t& ar, const scattering::mdb::materials_db_t& materials);
void load_materials_db_t(input_archive_t& ar, scattering::mdb::materials_db_t& materials);

}  // namespace ulvane::core::serialization
