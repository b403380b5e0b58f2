/*
 * Refuses archiving in both directions, so a geometry that overrides neither method fails with an
 * exception instead of being silently skipped.
 */
#include "ulvane/scattering/geometry/abc_geometry_i.h"

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::geometry {

void abc_geometry_i::save(core::serialization::output_archive_t&, std::uint32_t) const {
    throw_ulvane_exc("not implemented");
}

void abc_geometry_i::load(core::serialization::input_archive_t&, std::uint32_t) { throw_ulvane_exc("not implemented"); }

}  // namespace ulvane::scattering::geometry
