#include "ulvane/scattering/material/unitcell_t.h"

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::material::abc_unitcell_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::material::abc_unitcell_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::material::abc_unitcell_i>;

namespace ulvane::scattering {

unitcell_t* unitcell_t::clone() const { return new unitcell_t(core::deep_copy, *this); }

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_unitcell_t(output_archive_t& ar, const scattering::unitcell_t& cell) { save_handle(ar, cell); }
void load_unitcell_t(input_archive_t& ar, scattering::unitcell_t& cell) { load_entity_handle(ar, cell); }

}  // namespace ulvane::core::serialization
