#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::geometry::abc_geometry_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::geometry::abc_geometry_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::geometry::abc_geometry_i>;

namespace ulvane::scattering {

// The handle of a geometry. Copies share the implementation; `clone` and the deep_copy
// constructor wrap a wired clone of it. The mesh is `getp()->build_mesh()`.
class geometry_t : public core::constrained_entity_t<geometry::abc_geometry_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    geometry_t* clone() const override;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

// The handle record. Saving a geometry that has an implementation fails, as every
// geometry's save does; an empty handle is written as id 0 and loads back empty.
void save_geometry_t(output_archive_t& ar, const scattering::geometry_t& geometry);
void load_geometry_t(input_archive_t& ar, scattering::geometry_t& geometry);
template <>
struct record_of<scattering::geometry_t> : record_by<save_geometry_t, load_geometry_t> {};

}  // namespace ulvane::core::serialization
