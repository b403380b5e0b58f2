// The two database file loaders over arbitrary file contents. The first byte picks the file
// (even: the elements file, odd: the material file), the rest is its contents.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "ulvane/registry/startup_registration.h"
#include "ulvane/scattering/mdb/database_files.h"
#include "ulvane/scattering/mdb/sf_t.h"

namespace {

namespace fs = std::filesystem;
namespace mdb = ulvane::scattering::mdb;
namespace sz = ulvane::core::serialization;
using ulvane::scattering::sf_t;
using ulvane::scattering::sfq_t;

fs::path directory;

void put(const fs::path& path, std::string_view bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string contents(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Every 32-bit word of the file, at every offset: a superset of the keys of its tables.
std::set<std::int32_t> words(const std::string& file) {
    std::set<std::int32_t> found;
    for (std::size_t i = 0; i + 4 <= file.size(); ++i) {
        std::int32_t word = 0;
        std::memcpy(&word, file.data() + i, 4);
        found.insert(word);
    }
    return found;
}

// What the element table answers, symbol by symbol and for each key, written with the record
// writers. The table and each element's isotope and ion tables are unordered maps, so a reload
// may write the entries in another order and renumber the pointers; these answers do not move.
std::map<std::string, std::string> answers(const mdb::element_db_t& elements, const std::set<std::int32_t>& keys) {
    std::map<std::string, std::string> by_symbol;
    for (const auto& [symbol, element] : elements.table()) {
        if (element.empty()) {
            by_symbol[symbol] = "empty";
            continue;
        }
        const auto& e = *element.getp();
        std::ostringstream stream;
        {
            sz::output_archive_t ar(stream);
            sz::save_string(ar, e.get_name());
            sz::save_string(ar, e.get_second_name());
            sz::save_value(ar, e.get_atomic_number());
            sz::save_sf_t(ar, e.get_xray_factor());
            for (const std::int32_t key : keys) {
                const float mass = e.get_isotope_mass(key);
                const sfq_t ion = e.get_ion_factor(key);
                const sf_t isotope = e.get_isotope_factor(key);
                if (std::isnan(mass) && ion.empty() && isotope.empty()) continue;
                sz::save_value(ar, key);
                sz::save_value(ar, mass);
                sz::save_sfq_t(ar, ion);
                sz::save_sf_t(ar, isotope);
            }
        }
        by_symbol[symbol] = stream.str();
    }
    return by_symbol;
}

// Reads `in` and writes what loaded as `once`; that file must load and write again as `again`,
// and `same(first, second, once, again)` compare the two loads and the two files.
template <class Read, class Write, class Same>
void check_file(std::string_view bytes, Read read, Write write, Same same) {
    const fs::path in = directory / "in.bin", once = directory / "once.bin", again = directory / "again.bin";
    put(in, bytes);
    decltype(read(in)) first;
    try {
        first = read(in);
        write(once.string(), first);
    } catch (const std::exception&) {
        return;
    }
    try {
        const auto second = read(once);
        write(again.string(), second);
        if (!same(first, second, contents(once), contents(again)))
            ulvane_fuzz::fault("database file changed by a reload", once.string());
    } catch (const std::exception& error) {
        ulvane_fuzz::fault("a written database file does not load", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ulvane::registry::register_startup_classes();
    directory = fs::temp_directory_path() / ("ulvane_fuzz_db_" + std::to_string(::getpid()));
    fs::create_directories(directory);
    std::atexit([] { fs::remove_all(directory); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string dir = directory.string();
    if (data[0] % 2 == 0) {
        // No order changes the size of a file: each record and class version is written once.
        check_file(
            bytes, [&](const fs::path& p) { return mdb::read_elements_file(p.filename().string(), dir); },
            mdb::write_elements_file,
            [](const auto& a, const auto& b, const std::string& x, const std::string& y) {
                const std::set<std::int32_t> keys = words(x);
                return x.size() == y.size() && answers(a, keys) == answers(b, keys);
            });
    } else {
        const auto read = [&](const fs::path& p) { return mdb::read_material_file(p.string(), dir); };
        const auto rewritten = [&](const std::string& file) {
            const fs::path path = directory / "rewritten.bin";
            put(path, file);
            mdb::write_material_file(path.string(), read(path));
            return contents(path);
        };
        // Materials are entities whose constraints are unordered, as in ulvane_fuzz::check_archive.
        check_file(bytes, read, mdb::write_material_file,
                   [&](const auto&, const auto&, const std::string& x, const std::string& y) {
                       return x == y || (x.size() == y.size() && rewritten(rewritten(y)) == y);
                   });
    }
    return 0;
}
