#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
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
// The member-list record (serialization/member_records.h).
inline void save_record(output_archive_t& ar, const scattering::unitcell_t& h) { save_unitcell_t(ar, h); }
inline void load_record(input_archive_t& ar, scattering::unitcell_t& h) { load_unitcell_t(ar, h); }

}  // namespace ulvane::core::serialization
