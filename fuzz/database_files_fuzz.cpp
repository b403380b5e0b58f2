// The two database file loaders over arbitrary file contents. The first byte picks the file
// (even: the elements file, odd: the material file), the rest is its contents.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_support.h"
#include "ulvane/scattering/mdb/database_files.h"

namespace {

namespace fs = std::filesystem;
namespace mdb = ulvane::scattering::mdb;

fs::path directory;

void put(const fs::path& path, std::string_view bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string contents(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The element tables are unordered, so two files of one database may list entries in other orders,
// with the pointer ids and first-time class versions moved along: compare how often each byte occurs.
std::array<std::size_t, 256> byte_counts(const fs::path& path) {
    std::array<std::size_t, 256> counts{};
    for (unsigned char c : contents(path)) ++counts[c];
    return counts;
}

// Reads `in`; what loaded must write, and the written file must read again into equal contents.
template <class Read, class Write, class Same>
void check_file(std::string_view bytes, Read read, Write write, Same same) {
    const fs::path in = directory / "in.bin", once = directory / "once.bin", twice = directory / "twice.bin";
    put(in, bytes);
    try {
        write(once.string(), read(in));
    } catch (const std::exception&) {
        return;
    }
    try {
        write(twice.string(), read(once));
        if (!same(once, twice)) ulvane_fuzz::fault("database file changed by a reload", once.string());
    } catch (const std::exception& error) {
        ulvane_fuzz::fault("a written database file does not load", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ulvane_fuzz::register_all_classes();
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
        check_file(bytes, [&](const fs::path& p) { return mdb::read_elements_file(p.filename().string(), dir); },
                   mdb::write_elements_file,
                   [](const fs::path& a, const fs::path& b) { return byte_counts(a) == byte_counts(b); });
    } else {
        check_file(bytes, [&](const fs::path& p) { return mdb::read_material_file(p.string(), dir); },
                   mdb::write_material_file,
                   [](const fs::path& a, const fs::path& b) { return contents(a) == contents(b); });
    }
    return 0;
}
