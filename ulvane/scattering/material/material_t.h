#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/material/abc_material_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::material::abc_material_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::material::abc_material_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::material::abc_material_i>;

namespace ulvane::scattering {

// The handle of a material. Copies share the implementation; the deep_copy constructor wraps a
// wired clone of it (an empty handle gives an empty one). The material operations are reached
// through `getp`.
class material_t : public core::constrained_entity_t<material::abc_material_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    // Takes over a new implementation (a slice, say) and wires it.
    static material_t make_from_handler(std::unique_ptr<material::abc_material_i> impl);

    // A new handle around a wired clone; object_impl_exc on an empty handle.
    material_t* clone() const override;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_material_t(output_archive_t& ar, const scattering::material_t& material);
void load_material_t(input_archive_t& ar, scattering::material_t& material);
template <>
struct record_of<scattering::material_t> : record_by<save_material_t, load_material_t> {};

}  // namespace ulvane::core::serialization
