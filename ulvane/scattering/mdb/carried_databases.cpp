#include "ulvane/scattering/mdb/carried_databases.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/mdb/database_path.h"
#include "ulvane/scattering/mdb/mdb_t.h"

namespace ulvane::scattering::mdb {

namespace {

namespace sz = core::serialization;

// The bytes of a file the library wrote.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) throw std::runtime_error("cannot read back the database file " + path.string());
    return bytes;
}

// A new private directory for database files.
std::filesystem::path make_temporary_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ulvane-database-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory for database files: " + pattern);
    return pattern;
}

// The names under which a database's record stores its files: its material path, then its
// elements file name.
std::pair<std::string, std::string> stored_names(const abc_mdbi_h& database) {
    std::ostringstream written;
    {
        sz::output_archive_t names(written);
        database.save(names, 0);
    }
    std::istringstream read(written.str());
    sz::input_archive_t names(read);
    std::pair<std::string, std::string> stored;
    sz::load_string(names, stored.first);
    sz::load_string(names, stored.second);
    return stored;
}

}  // namespace

void save_carried_databases(sz::output_archive_t& ar, const std::vector<std::shared_ptr<const abc_mdbi_h>>& databases) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& database : databases) {
        const auto [material_path, elements_file] = stored_names(*database);
        const std::filesystem::path scratch = make_temporary_directory();
        const auto add = [&](const std::string& name, void (abc_mdbi_h::*write)(const std::string&) const) {
            const std::filesystem::path path = scratch / "file";
            ((*database).*write)(path.string());
            files.emplace_back(name, file_bytes(path));
        };
        try {
            if (!elements_file.empty()) add(elements_file, &abc_mdbi_h::save_elements_database);
            if (!material_path.empty() && !std::filesystem::path(material_path).is_absolute())
                add(material_path, &abc_mdbi_h::save_material_database);
        } catch (...) {
            std::filesystem::remove_all(scratch);
            throw;
        }
        std::filesystem::remove_all(scratch);
    }
    sz::save_value(ar, static_cast<std::uint32_t>(files.size()));
    for (const auto& [name, bytes] : files) {
        sz::save_string(ar, name);
        sz::save_string(ar, bytes);
    }
}

carried_databases_t::carried_databases_t(sz::input_archive_t& ar) : m_ar(ar) {
    const auto count = sz::load_value<std::uint32_t>(ar);
    if (count == 0) return;
    m_directory = make_temporary_directory();
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name, bytes;
            sz::load_string(ar, name);
            sz::load_string(ar, bytes);
            // Refuses a name that is absolute or leaves the directory.
            const std::filesystem::path path = path_inside(m_directory.string(), name);
            std::filesystem::create_directories(path.parent_path());
            std::ofstream file(path, std::ios::binary);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!file) throw std::runtime_error("cannot write the database file " + path.string());
        }
    } catch (...) {
        std::filesystem::remove_all(m_directory);
        throw;
    }
    m_ar.set_directory(m_directory.string());
}

carried_databases_t::~carried_databases_t() {
    if (m_directory.empty()) return;
    m_ar.set_directory({});
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

}  // namespace ulvane::scattering::mdb
