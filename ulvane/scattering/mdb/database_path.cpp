/*
 * Resolves and shortens database paths by their text alone, without looking at the disk.
 * `path_inside` and `path_relative_to` share `climbs_out` as their test for leaving a directory.
 */
#include "ulvane/scattering/mdb/database_path.h"

#include <stdexcept>

namespace ulvane::scattering::mdb {

namespace fs = std::filesystem;

namespace {

bool climbs_out(const fs::path& relative) {
    // Normalizing first folds inner steps: "a/../x" becomes "x" and stays inside, "a/../../x"
    // becomes "../x" and climbs out.
    const fs::path normal = relative.lexically_normal();
    return !normal.empty() && *normal.begin() == "..";
}

}  // namespace

fs::path path_inside(const std::string& directory, const std::string& name) {
    const fs::path relative(name);
    if (relative.has_root_path() || climbs_out(relative))
        throw std::runtime_error("path '" + name + "' is not inside the directory '" + directory +
                                 "' it is resolved against");
    return fs::path(directory) / relative;
}

fs::path stored_path_location(const std::string& directory, const std::string& stored) {
    const fs::path path(stored);
    return path.is_absolute() ? path : path_inside(directory, stored);
}

std::string path_relative_to(const std::string& path, const std::string& directory) {
    const fs::path relative =
        fs::path(path).lexically_normal().lexically_relative(fs::path(directory).lexically_normal());
    // Empty means no relative form exists, as between an absolute and a relative path; "." means
    // the path is the directory itself. Against "/data/d", "/data/db/m" gives "../db/m" and so is
    // returned unchanged.
    if (relative.empty() || relative == "." || climbs_out(relative)) return path;
    return relative.generic_string();
}

}  // namespace ulvane::scattering::mdb
