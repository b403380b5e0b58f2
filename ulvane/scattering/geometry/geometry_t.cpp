#include "ulvane/scattering/geometry/geometry_t.h"

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::geometry::abc_geometry_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::geometry::abc_geometry_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::geometry::abc_geometry_i>;

namespace ulvane::scattering {

geometry_t* geometry_t::clone() const { return new geometry_t(core::deep_copy, *this); }

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_geometry_t(output_archive_t& ar, const scattering::geometry_t& geometry) { save_handle(ar, geometry); }
void load_geometry_t(input_archive_t& ar, scattering::geometry_t& geometry) { load_entity_handle(ar, geometry); }

}  // namespace ulvane::core::serialization
