#include "ulvane/scattering/layer/layer_t.h"

#include <utility>

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::layer::abc_layer_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::layer::abc_layer_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::layer::abc_layer_i>;

namespace ulvane::scattering {

layer_t* layer_t::clone() const { return new layer_t(core::deep_copy, *this); }

void layer_t::visit_layers(layer::layer_visitor_t visitor) const {
    if (empty()) core::throw_object_impl_exc(__FILE__, "visit_layers", __LINE__);
    m_impl->visit_layers(std::move(visitor));
}

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_layer_t(output_archive_t& ar, const scattering::layer_t& layer) { save_handle(ar, layer); }
void load_layer_t(input_archive_t& ar, scattering::layer_t& layer) { load_entity_handle(ar, layer); }

}  // namespace ulvane::core::serialization
