#include "ulvane/scattering/roughness/roughness_t.h"

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::roughness::abc_roughness_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::roughness::abc_roughness_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::roughness::abc_roughness_i>;

namespace ulvane::scattering {

roughness_t* roughness_t::clone() const { return new roughness_t(core::deep_copy, *this); }

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_roughness_t(output_archive_t& ar, const scattering::roughness_t& roughness) { save_handle(ar, roughness); }
void load_roughness_t(input_archive_t& ar, scattering::roughness_t& roughness) {
    load_entity_handle(ar, roughness);
}

}  // namespace ulvane::core::serialization
