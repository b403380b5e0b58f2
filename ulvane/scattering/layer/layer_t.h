#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/layer/abc_layer_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::layer::abc_layer_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::layer::abc_layer_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::layer::abc_layer_i>;

namespace ulvane::scattering {

// The handle of a layer. Copies share the implementation; the deep_copy constructor and `clone`
// wrap a wired clone of it (an empty handle gives an empty one).
class layer_t : public core::constrained_entity_t<layer::abc_layer_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    layer_t* clone() const override;
    // The implementation's visit; object_impl_exc on an empty handle.
    void visit_layers(layer::layer_visitor_t visitor) const;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_layer_t(output_archive_t& ar, const scattering::layer_t& layer);
void load_layer_t(input_archive_t& ar, scattering::layer_t& layer);
template <>
struct record_of<scattering::layer_t> : record_by<save_layer_t, load_layer_t> {};

}  // namespace ulvane::core::serialization
