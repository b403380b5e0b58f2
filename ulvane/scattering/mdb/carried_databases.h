#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/mdb_fwd.h"

// The material databases that go ahead of a record in an archive that travels without their files
// (a pickle, a copy). A database's own record holds only the names of its files, which loading
// reads again. So each database that the record reads goes ahead of it with its tables: a u32
// count with its top bit set (0 for none), then per database a pointer record of the archive (a
// u32 id, and at the database's first occurrence in the archive the registered name of its class
// and save_with_tables). The record then refers back to the database read here: no file is read
// or written, and two databases stay two whatever their files' names.
//
// An older archive carried the files themselves: a count without the top bit, then each file's
// name and bytes, which loading writes into a temporary directory that the record is read against.
namespace ulvane::scattering::mdb {

void save_carried_databases(core::serialization::output_archive_t& ar,
                            const std::vector<std::shared_ptr<const abc_mdbi_h>>& databases);

// Reads what goes ahead of a record. For an older archive, its files go into a temporary directory,
// the archive's directory until the guard goes, which removes it and gives the archive back the
// directory it had.
class carried_databases_t {
public:
    explicit carried_databases_t(core::serialization::input_archive_t& ar);
    carried_databases_t(const carried_databases_t&) = delete;
    carried_databases_t& operator=(const carried_databases_t&) = delete;
    ~carried_databases_t();

private:
    void write_files(std::uint32_t count);

    core::serialization::input_archive_t& m_ar;
    std::filesystem::path m_directory;
    std::string m_previous_directory;
};

}  // namespace ulvane::scattering::mdb
