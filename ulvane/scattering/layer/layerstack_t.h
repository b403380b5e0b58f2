#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/layer/abc_layerstack_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::layer::abc_layerstack_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::layer::abc_layerstack_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::layer::abc_layerstack_i>;

namespace ulvane::scattering {

// The handle of a layer stack. Copies share the implementation; the deep_copy constructor and
// `clone` wrap a wired clone of it (an empty handle gives an empty one).
class layerstack_t : public core::constrained_entity_t<layer::abc_layerstack_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    layerstack_t* clone() const override;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_layerstack_t(output_archive_t& ar, const scattering::layerstack_t& stack);
void load_layerstack_t(input_archive_t& ar, scattering::layerstack_t& stack);
template <>
struct record_of<scattering::layerstack_t> : record_by<save_layerstack_t, load_layerstack_t> {};

}  // namespace ulvane::core::serialization
