// Writes the seed corpus of the fuzz targets into
// <directory>/{archive,database_files,formula,python_binding,text_data}: the record of the default
// instance of every registered class that can be saved and populated graphs, each behind the byte
// that picks its loader (checked to name every such class of the golden list), formulas, valid
// calls of the potential functions, and the data files of the text reader's tests.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data/text_data_cases.h"
#include "core/serialization/registered_names.h"
#include "fuzz/archive_seeds.h"
#include "fuzz/python_binding_picks.h"
#include "support/archive_bytes.h"
#include "support/element_database.h"
#include "ulvane/registry/startup_registration.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string file_contents(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The archive seeds, each in a file of its name.
void write_archives(const fs::path& dir) {
    archive_seeds::default_instances_t defaults = archive_seeds::default_instances();
    std::vector<archive_seeds::seed_t> seeds = std::move(defaults.seeds);
    for (archive_seeds::seed_t& s : archive_seeds::populated_graphs()) seeds.push_back(std::move(s));
    for (const archive_seeds::seed_t& s : seeds) put(dir / s.name, s.bytes);

    // Every registered class that can be saved is named in some record (a u64 length and the
    // name); the variable is written by value, without its name.
    std::vector<std::string_view> missing;
    for (const auto& family : registered_names::families)
        for (const std::string_view name : family.names) {
            if (name == "variable" || std::ranges::find(defaults.unsaved, name) != defaults.unsaved.end()) continue;
            const std::string named = archive_bytes::as_string(archive_bytes::text(std::string(name)));
            if (std::ranges::none_of(seeds, [&](const auto& s) { return s.bytes.find(named) != std::string::npos; }))
                missing.push_back(name);
        }
    for (const std::string_view name : missing) std::cerr << "no archive seed holds a record of " << name << '\n';
    if (!missing.empty()) std::exit(1);
    std::cout << seeds.size() << " archive seeds; " << defaults.unsaved.size() << " classes cannot be saved\n";
}

void write_database_files(const fs::path& dir) {
    const auto database = test_database::make_database();
    database.getp()->save_elements_database((dir / "elements.tmp").string());
    database.getp()->save_material_database((dir / "materials.tmp").string());
    // The picking bytes of database_files_fuzz.cpp.
    put(dir / "seed_elements", '\0' + file_contents(dir / "elements.tmp"));
    put(dir / "seed_materials", '\1' + file_contents(dir / "materials.tmp"));
    fs::remove(dir / "elements.tmp");
    fs::remove(dir / "materials.tmp");
}

void write_formulas(const fs::path& dir) {
    int n = 0;
    for (const char* formula : {"H2O", "HOH", "Ca(OH)2", "CuSO4+5H2O", "Fe[56]{3+}2O3", "Fe2O3", "Si0.5Ge0.5",
                                "K4[Fe(CN)6]", "O{2-}", "C[13]H4", "(NH4)2SO4", " Al2 O3 ", "Mg.5"})
        put(dir / ("seed_" + std::to_string(n++)), formula);
}

namespace pb = ulvane_fuzz::python_binding;

// A call of `f` with these positional arguments and keywords, as python_binding_fuzz decodes it.
std::string call(pb::function f, const std::vector<pb::value>& positional,
                 std::initializer_list<std::pair<pb::keyword, pb::value>> named) {
    std::string bytes{static_cast<char>(f), static_cast<char>(positional.size())};
    for (pb::value v : positional) bytes += static_cast<char>(v);
    for (const auto& [k, v] : named) bytes += {static_cast<char>(k), static_cast<char>(v)};
    return bytes;
}

void write_calls(const fs::path& dir) {
    using f = pb::function;
    using k = pb::keyword;
    using v = pb::value;
    const auto q = {v::var_qx, v::var_qy, v::var_qz};
    const auto with_q = [&](std::initializer_list<v> rest) {
        std::vector<v> all(q);
        all.insert(all.end(), rest);
        return all;
    };
    int n = 0;
    const auto add = [&](f function, const std::vector<v>& positional,
                         std::initializer_list<std::pair<k, v>> named = {}) {
        put(dir / ("seed_" + std::to_string(n++)), call(function, positional, named));
    };
    add(f::potential, with_q({v::shape_box, v::material}));
    add(f::potential, q,
        {{k::shp, v::shape_pyramid},
         {k::mat, v::material},
         {k::src, v::source},
         {k::pos, v::two_points},
         {k::name, v::str_x}});
    add(f::shape, with_q({v::material, v::geometry}), {{k::swx, v::param}, {k::pos, v::shared_points}});
    add(f::box, with_q({v::material, v::float_10, v::float_20, v::float_30}));
    add(f::box, with_q({v::material, v::param, v::int_3, v::float_30}),
        {{k::swy, v::float_minus}, {k::pos, v::origin_list}, {k::notes, v::str_x}});
    add(f::sphere, with_q({v::material, v::float_10}), {{k::src, v::source_neutron}});
    add(f::cylinder, with_q({v::material, v::float_10, v::float_20}), {{k::swz, v::param}});
    add(f::pyramid, with_q({v::material, v::float_20, v::float_10, v::float_30, v::float_10}),
        {{k::center_bot, v::centre}, {k::center_top, v::triple}});
}

// The picking bytes of text_data_fuzz.cpp for a delimiter, header lines, row limit, intensity and
// error column, then the column list and its line feed, then the file.
std::string text_data_seed(const std::string& delimiter, int errors_column, const std::string& columns,
                           const std::string& file) {
    const std::vector<std::string> delimiters{" ", "", ",", "\t", ";", "::", "\r", "1"};
    const auto picked = std::find(delimiters.begin(), delimiters.end(), delimiter) - delimiters.begin();
    return std::string{static_cast<char>(picked), 2, 2, 2, static_cast<char>(errors_column + 2)} + columns + "\n" +
           file;
}

void write_text_data(const fs::path& dir) {
    int n = 0;
    for (const auto& c : text_data_cases::well_formed)
        put(dir / ("seed_" + std::to_string(n++)), text_data_seed(c.delimiter, 2, "0", c.text));
    for (const auto& c : text_data_cases::malformed) {
        std::string columns;
        for (const int column : c.coords) columns += (columns.empty() ? "" : ",") + std::to_string(column);
        put(dir / ("seed_" + std::to_string(n++)), text_data_seed(c.delimiter, c.errors, columns, c.text));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    ulvane::registry::register_startup_classes();
    const fs::path root = argv[1];
    for (const char* target : {"archive", "database_files", "formula", "python_binding", "text_data"})
        fs::create_directories(root / target);
    write_archives(root / "archive");
    write_database_files(root / "database_files");
    write_formulas(root / "formula");
    write_calls(root / "python_binding");
    write_text_data(root / "text_data");
    return 0;
}
