/*
 * Opens the database files and runs the archive functions for elements and materials on them. The
 * public functions wrap their work in `with_context`, so a failure in resolving a path, opening a
 * stream or decoding comes out as one exception type with a prefix naming the operation.
 * `read_file` and `write_file` hold the shared stream handling and take the load or save function
 * as an argument.
 */
#include "ulvane/scattering/mdb/database_files.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/mdb/database_path.h"

namespace ulvane::scattering::mdb {

namespace fs = std::filesystem;
namespace sz = core::serialization;

namespace {

constexpr const char* loading_elements = "Error while loading elements database: ";
constexpr const char* saving_elements = "Error while saving elements database: ";
constexpr const char* loading_materials = "Error while loading material database: ";
constexpr const char* saving_materials = "Error while saving material database: ";

// Passes on the body's result, void included. What derives from std::exception is rethrown with
// the context in front of its message, so the prefixes above end in a colon and a space.
template <class F>
auto with_context(const char* context, F&& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        throw_ulvane_exc(context + std::string(error.what()));
    }
}

template <class T, class Load>
T read_file(const fs::path& path, const std::string& directory, Load load) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) throw std::runtime_error("cannot open file for reading: " + path.string());
    sz::input_archive_t ar(stream);
    // Has to be set before loading, since relative paths met in the content are resolved against
    // it.
    ar.set_directory(directory);
    T content;
    load(ar, content);
    return content;
}

template <class T, class Save>
void write_file(const std::string& path, const T& content, Save save) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) throw std::runtime_error("cannot open file for writing: " + path);
    {
        // The inner scope ends the archive's life while the stream is still open.
        sz::output_archive_t ar(stream);
        save(ar, content);
    }
    // Closing flushes the buffer, so the check comes after it; a write that fails only at the
    // flush is then still reported.
    stream.close();
    if (!stream) throw std::runtime_error("cannot write file: " + path);
}

}  // namespace

element_db_t read_elements_file(const std::string& file, const std::string& directory) {
    return with_context(loading_elements, [&] {
        // The path is resolved inside the lambda so that a refused name gets the context prefix
        // too.
        return read_file<element_db_t>(path_inside(directory, file), directory, sz::load_element_db_t);
    });
}

void write_elements_file(const std::string& path, const element_db_t& elements) {
    with_context(saving_elements, [&] { write_file(path, elements, sz::save_element_db_t); });
}

materials_db_t read_material_file(const std::string& path, const std::string& directory) {
    // Here `directory` does not affect which file is opened; it is handed to the archive alone.
    return with_context(loading_materials,
                        [&] { return read_file<materials_db_t>(path, directory, sz::load_materials_db_t); });
}

void write_material_file(const std::string& path, const materials_db_t& materials) {
    with_context(saving_materials, [&] { write_file(path, materials, sz::save_materials_db_t); });
}

std::string stored_material_file(const std::string& stored, const std::string& directory) {
    // Resolves the name without opening the file, and reports a refusal as a loading error.
    return with_context(loading_materials, [&] { return stored_path_location(directory, stored).string(); });
}

}  // namespace ulvane::scattering::mdb
