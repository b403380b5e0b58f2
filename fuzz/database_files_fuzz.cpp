// The two database file loaders over arbitrary file contents. The first byte picks the file
// (even: the elements file, odd: the material file), the rest is its contents.
#include <unistd.h>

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

// Reads `in` and writes what loaded. The written file must load, and `reloads` more reads and
// writes must give it back byte for byte.
template <class Read, class Write>
void check_file(std::string_view bytes, Read read, Write write, int reloads) {
    const fs::path in = directory / "in.bin", once = directory / "once.bin";
    put(in, bytes);
    try {
        write(once.string(), read(in));
    } catch (const std::exception&) {
        return;
    }
    try {
        fs::path last = once;
        for (int i = 1; i <= reloads; ++i) {
            const fs::path next = directory / ("reload" + std::to_string(i) + ".bin");
            write(next.string(), read(last));
            last = next;
        }
        if (contents(last) != contents(once)) ulvane_fuzz::fault("database file changed by a reload", once.string());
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
        // The element table and each element's isotope and ion tables are unordered maps. A
        // load inserts in file order and a map lists its entries by bucket, newest first, so a
        // reload may write them in another order; the next reload restores it.
        check_file(bytes, [&](const fs::path& p) { return mdb::read_elements_file(p.filename().string(), dir); },
                   mdb::write_elements_file, 2);
    } else {
        check_file(bytes, [&](const fs::path& p) { return mdb::read_material_file(p.string(), dir); },
                   mdb::write_material_file, 1);
    }
    return 0;
}
