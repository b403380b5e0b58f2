#include "ulvane/scattering/material/material_t.h"

#include <utility>

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::material::abc_material_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::material::abc_material_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::material::abc_material_i>;

namespace ulvane::scattering {

material_t material_t::make_from_handler(std::unique_ptr<material::abc_material_i> impl) {
    return material_t(std::move(impl));
}

material_t* material_t::clone() const {
    if (empty()) core::throw_object_impl_exc(__FILE__, "clone", __LINE__);
    return new material_t(core::deep_copy, *this);
}

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_material_t(output_archive_t& ar, const scattering::material_t& material) { save_handle(ar, material); }
void load_material_t(input_archive_t& ar, scattering::material_t& material) { load_entity_handle(ar, material); }

}  // namespace ulvane::core::serialization
