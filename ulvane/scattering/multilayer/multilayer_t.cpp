#include "ulvane/scattering/multilayer/multilayer_t.h"

#include <utility>

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::multilayer::abc_multilayer_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::multilayer::abc_multilayer_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::multilayer::abc_multilayer_i>;

namespace ulvane::scattering {

multilayer_t* multilayer_t::clone() const { return new multilayer_t(core::deep_copy, *this); }

void multilayer_t::visit_top_layer(layer::layer_visitor_t visitor) const {
    if (empty()) core::throw_object_impl_exc(__FILE__, "visit_top_layer", __LINE__);
    m_impl->visit_top_layer(std::move(visitor));
}

void multilayer_t::visit_stack_layers(layer::layer_visitor_t visitor) const {
    if (empty()) core::throw_object_impl_exc(__FILE__, "visit_stack_layers", __LINE__);
    m_impl->visit_stack_layers(std::move(visitor));
}

void multilayer_t::visit_substrate(layer::layer_visitor_t visitor) const {
    if (empty()) core::throw_object_impl_exc(__FILE__, "visit_substrate", __LINE__);
    m_impl->visit_substrate(std::move(visitor));
}

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_multilayer_t(output_archive_t& ar, const scattering::multilayer_t& multilayer) {
    save_handle(ar, multilayer);
}
void load_multilayer_t(input_archive_t& ar, scattering::multilayer_t& multilayer) {
    load_entity_handle(ar, multilayer);
}

}  // namespace ulvane::core::serialization
