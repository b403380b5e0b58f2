#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/material/abc_unitcell_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::material::abc_unitcell_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::material::abc_unitcell_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::material::abc_unitcell_i>;

namespace ulvane::scattering {

// The handle of a unit cell. Copies share the implementation; `clone` and the deep_copy
// constructor wrap a wired clone of it (empty for an empty handle). The cell's queries are
// reached through `getp`.
class unitcell_t : public core::constrained_entity_t<material::abc_unitcell_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    unitcell_t* clone() const override;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_unitcell_t(output_archive_t& ar, const scattering::unitcell_t& cell);
void load_unitcell_t(input_archive_t& ar, scattering::unitcell_t& cell);
template <>
struct record_of<scattering::unitcell_t> : record_by<save_unitcell_t, load_unitcell_t> {};

}  // namespace ulvane::core::serialization
