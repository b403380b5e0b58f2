#include "ulvane/scattering/layer/layerstack_t.h"

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::layer::abc_layerstack_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::layer::abc_layerstack_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::layer::abc_layerstack_i>;

namespace ulvane::scattering {

layerstack_t* layerstack_t::clone() const { return new layerstack_t(core::deep_copy, *this); }

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_layerstack_t(output_archive_t& ar, const scattering::layerstack_t& stack) { save_handle(ar, stack); }
void load_layerstack_t(input_archive_t& ar, scattering::layerstack_t& stack) { load_entity_handle(ar, stack); }

}  // namespace ulvane::core::serialization
