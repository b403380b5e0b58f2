/*
 * Gives the multilayer handle its three layer visits, each of which tests for an implementation
 * and then hands the visitor over to it.
 */
#include "ulvane/scattering/multilayer/multilayer_t.h"

#include <utility>

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::scattering {

void multilayer_t::visit_top_layer(layer::layer_visitor_t visitor) const {
    // Must come before m_impl is dereferenced; the file, function name and line passed here
    // identify the failing visit.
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

// CONSTRAINED goes with the handle's base class, constrained_entity_t.
ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::multilayer_t, ulvane::scattering::multilayer::abc_multilayer_i,
                          CONSTRAINED, ALLOW, save_multilayer_t, load_multilayer_t)
