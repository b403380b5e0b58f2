#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/roughness/abc_roughness_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::roughness::abc_roughness_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::roughness::abc_roughness_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::roughness::abc_roughness_i>;

namespace ulvane::scattering {

// The handle of a roughness. Copies share the implementation; the deep_copy constructor and
// `clone` wrap a wired clone of it (an empty handle gives an empty one).
class roughness_t : public core::constrained_entity_t<roughness::abc_roughness_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    roughness_t* clone() const override;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_roughness_t(output_archive_t& ar, const scattering::roughness_t& roughness);
void load_roughness_t(input_archive_t& ar, scattering::roughness_t& roughness);
template <>
struct record_of<scattering::roughness_t> : record_by<save_roughness_t, load_roughness_t> {};

}  // namespace ulvane::core::serialization
