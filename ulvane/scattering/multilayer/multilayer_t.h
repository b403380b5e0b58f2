#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/multilayer/abc_multilayer_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::multilayer::abc_multilayer_i,
                                                       std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::multilayer::abc_multilayer_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::multilayer::abc_multilayer_i>;

namespace ulvane::scattering {

// The handle of a multilayer. Copies share the implementation; the deep_copy constructor and
// `clone` wrap a wired clone of it (an empty handle gives an empty one). The three visits fail
// with object_impl_exc on an empty handle.
class multilayer_t : public core::constrained_entity_t<multilayer::abc_multilayer_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    multilayer_t* clone() const override;
    void visit_top_layer(layer::layer_visitor_t visitor) const;
    void visit_stack_layers(layer::layer_visitor_t visitor) const;
    void visit_substrate(layer::layer_visitor_t visitor) const;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_multilayer_t(output_archive_t& ar, const scattering::multilayer_t& multilayer);
void load_multilayer_t(input_archive_t& ar, scattering::multilayer_t& multilayer);
template <>
struct record_of<scattering::multilayer_t> : record_by<save_multilayer_t, load_multilayer_t> {};

}  // namespace ulvane::core::serialization
