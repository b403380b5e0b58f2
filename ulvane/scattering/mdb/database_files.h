#pragma once

#include <string>

#include "ulvane/scattering/mdb/element_db_t.h"
#include "ulvane/scattering/mdb/materials_db_t.h"

// The two database files: each one binary archive, read with the base directory as the archive's
// directory and no Python object. Every failure is an ulvane_exc "Error while loading elements
// database: ...", "Error while saving material database: ..." and so on.
namespace ulvane::scattering::mdb {

// The elements file `file` inside `directory` (a name that leaves it is refused).
element_db_t read_elements_file(const std::string& file, const std::string& directory);
void write_elements_file(const std::string& path, const element_db_t& elements);

// The material file at `path`, as given.
materials_db_t read_material_file(const std::string& path, const std::string& directory);
void write_material_file(const std::string& path, const materials_db_t& materials);
// The file a stored material path names: an absolute path as it is, a relative one inside
// `directory` (one that leaves it is refused).
std::string stored_material_file(const std::string& stored, const std::string& directory);

}  // namespace ulvane::scattering::mdb
