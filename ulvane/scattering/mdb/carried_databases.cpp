/*
 * Writes and reads the databases that go ahead of a record, so the record can refer back to them
 * by pointer id. The first u32 selects the path on reading: with the top bit set, tables are
 * loaded and recorded in the archive, otherwise a nonzero count leads to `write_files`. In that
 * second case the guard object must live until the record has been read, since its destructor
 * removes the files.
 */
#include "ulvane/scattering/mdb/carried_databases.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <utility>

#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/mdb/database_path.h"
#include "ulvane/scattering/mdb/mdb_t.h"

namespace ulvane::scattering::mdb {

namespace {

namespace sz = core::serialization;

constexpr std::uint32_t carried_tables_bit = 0x80000000u;

// Registration decides what is written: a first occurrence gets id, class name and tables, while a
// database already in the archive gets its id alone.
void save_carried_database(sz::output_archive_t& ar, const std::shared_ptr<const abc_mdbi_h>& database) {
    const std::uint32_t id = ar.registerSharedPointer(database);
    sz::save_value(ar, id);
    if (!(id & sz::first_occurrence_bit)) return;
    const abc_mdbi_h& carried = *database;
    sz::save_string(ar, sz::registered_name_of(typeid(carried)));
    database->save_with_tables(ar);
}

// Recorded once read whole, for the record after it to refer back to.
void load_carried_database(sz::input_archive_t& ar) {
    const auto id = sz::load_value<std::uint32_t>(ar);
    if (id == 0) throw std::runtime_error("archive carried database has the null pointer id");
    if (!(id & sz::first_occurrence_bit)) {
        ar.recorded_pointer(id, typeid(abc_mdbi_h));  // refuses an id read as something else
        return;
    }
    std::string name;
    sz::load_string(ar, name);
    std::size_t hash = 0;
    const std::shared_ptr<abc_mdbi_h> loaded = sz::create_registered_as<abc_mdbi_h>(name, hash);
    {
        // The guard covers just the reading of the tables and ends before the pointer is recorded.
        const sz::input_archive_t::fields_guard reading(ar, loaded.get());
        loaded->load_with_tables(ar);
    }
    ar.record_pointer(id, loaded, typeid(abc_mdbi_h));
}

// A new private directory for database files.
std::filesystem::path make_temporary_directory() {
    // `mkdtemp` replaces the six X in place, so the string must be writable and afterwards holds
    // the real directory name.
    std::string pattern = (std::filesystem::temp_directory_path() / "ulvane-database-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory for database files: " + pattern);
    return pattern;
}

}  // namespace

void save_carried_databases(sz::output_archive_t& ar, const std::vector<std::shared_ptr<const abc_mdbi_h>>& databases) {
    // The count must leave the top bit free for the mark: two databases are written as 0x80000002,
    // and the reader masks the bit off to loop twice. No databases give a plain 0, for which the
    // reader does nothing.
    if (databases.size() >= carried_tables_bit) throw std::length_error("too many databases ahead of one record");
    const auto count = static_cast<std::uint32_t>(databases.size());
    sz::save_value(ar, count == 0 ? count : count | carried_tables_bit);
    for (const auto& database : databases) save_carried_database(ar, database);
}

carried_databases_t::carried_databases_t(sz::input_archive_t& ar) : m_ar(ar) {
    const auto count = sz::load_value<std::uint32_t>(ar);
    if (count & carried_tables_bit)
        for (std::uint32_t i = 0; i < (count & ~carried_tables_bit); ++i) load_carried_database(ar);
    else if (count > 0)
        write_files(count);
}

void carried_databases_t::write_files(std::uint32_t count) {
    m_directory = make_temporary_directory();
    // This runs inside the constructor, and a constructor that throws never gets its destructor
    // run, so the directory has to be removed here before the exception goes on.
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name, bytes;
            sz::load_string(m_ar, name);
            sz::load_string(m_ar, bytes);
            // Refuses a name that is absolute or leaves the directory.
            const std::filesystem::path path = path_inside(m_directory.string(), name);
            // A name may contain subdirectories, which must exist before the file can be opened.
            std::filesystem::create_directories(path.parent_path());
            std::ofstream file(path, std::ios::binary);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!file) throw std::runtime_error("cannot write the database file " + path.string());
        }
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
        throw;
    }
    // Switched after the last file is written, so a failure above leaves the archive with its own
    // directory.
    m_previous_directory = m_ar.directory();
    m_ar.set_directory(m_directory.string());
}

carried_databases_t::~carried_databases_t() {
    // Empty unless `write_files` ran, in which case there is a directory to restore and remove.
    if (m_directory.empty()) return;
    m_ar.set_directory(std::move(m_previous_directory));
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

}  // namespace ulvane::scattering::mdb
