/*
 * Guards mesh building with a size check made from the counts alone. It returns silently within
 * the limit and otherwise throws a message listing the counts.
 */
#include "ulvane/scattering/geometry/tessellation_limit.h"

#include <limits>
#include <string>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::geometry {

void check_tessellation(const char* shape, std::initializer_list<tessellation_count_t> counts, std::uint64_t per_slice,
                        int slices) {
    const auto slice_count = static_cast<std::uint64_t>(slices);
    // Divides rather than multiplies, since an unsigned product would wrap: 2^62 polygons a slice
    // times 4 slices would give 0 and pass. The division needs `slices` to be nonzero.
    const bool overflow = per_slice > std::numeric_limits<std::uint64_t>::max() / slice_count;
    const std::uint64_t polygons = per_slice * slice_count;  // wrapped only where overflow says so
    // The limit itself is allowed. A 512 x 512 sphere makes 2042 * 512 = 1045504 polygons and
    // passes; 513 x 513 makes 1049598 and is refused.
    if (!overflow && polygons <= max_mesh_polygons) return;
    std::string message = std::string(shape) + " mesh refused:";
    const char* separator = " ";
    for (const tessellation_count_t& count : counts) {
        // The parentheses matter: without them `separator + '"'` would be pointer arithmetic
        // instead of joining text.
        message += separator + ('"' + std::string(count.setting) + "\" " + std::to_string(count.value));
        separator = " and ";
    }
    message += " make " + (overflow ? std::string("more than 2^64") : std::to_string(polygons)) +
               " polygons, more than the limit of " + std::to_string(max_mesh_polygons);
    throw_ulvane_exc(message);
}

}  // namespace ulvane::scattering::geometry
