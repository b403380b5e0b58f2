#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/mdb_fwd.h"

// The material databases that go ahead of a record in an archive that travels without their files
// (a pickle, a copy). A database is archived as the names of its files, which loading reads again,
// resolved against the archive's directory; such an archive has none. So a record is preceded by
// the files of the databases that it reads (u32 count, then each file's name and bytes), which
// loading writes into a temporary directory that the record is then read against. A material file
// stored under an absolute path is read from there.
namespace ulvane::scattering::mdb {

void save_carried_databases(core::serialization::output_archive_t& ar,
                            const std::vector<std::shared_ptr<const abc_mdbi_h>>& databases);

// Reads the files ahead of a record into a temporary directory, the archive's directory until the
// guard goes, which removes it.
class carried_databases_t {
public:
    explicit carried_databases_t(core::serialization::input_archive_t& ar);
    carried_databases_t(const carried_databases_t&) = delete;
    carried_databases_t& operator=(const carried_databases_t&) = delete;
    ~carried_databases_t();

private:
    core::serialization::input_archive_t& m_ar;
    std::filesystem::path m_directory;
};

}  // namespace ulvane::scattering::mdb
