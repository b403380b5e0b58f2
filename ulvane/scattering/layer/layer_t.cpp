/*
 * Forwards a layer visit from the handle to its implementation and instantiates the handle's
 * shared definitions.
 */
#include "ulvane/scattering/layer/layer_t.h"

#include <utility>

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::scattering {

void layer_t::visit_layers(layer::layer_visitor_t visitor) const {
    // Checked before m_impl is dereferenced, so an empty handle ends in an exception naming this
    // place.
    if (empty()) core::throw_object_impl_exc(__FILE__, "visit_layers", __LINE__);
    m_impl->visit_layers(std::move(visitor));
}

}  // namespace ulvane::scattering

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::layer_t, ulvane::scattering::layer::abc_layer_i, CONSTRAINED, ALLOW,
                          save_layer_t, load_layer_t)
