#pragma once

#include <filesystem>
#include <string>

// Paths of the database files. A database remembers its files relative to the directory it was
// loaded from, so that an archive that holds it finds them again next to itself; a relative path
// read back is resolved against the directory of the file being read and may not leave it.
namespace ulvane::scattering::mdb {

// `name` inside `directory` (an empty directory is the working directory). Refused with
// std::runtime_error when `name` is absolute or climbs out of the directory with "..".
std::filesystem::path path_inside(const std::string& directory, const std::string& name);

// Where a stored material path points: an absolute path as it is, a relative one inside
// `directory` (path_inside).
std::filesystem::path stored_path_location(const std::string& directory, const std::string& stored);

// `path` relative to `directory` (in generic form) when it lies inside that directory, compared
// component by component; otherwise `path` unchanged.
std::string path_relative_to(const std::string& path, const std::string& directory);

}  // namespace ulvane::scattering::mdb
