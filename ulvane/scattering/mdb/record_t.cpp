#include "ulvane/scattering/mdb/record_t.h"

#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_record_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_record_i>;

namespace ulvane::scattering {

record_t* record_t::clone() const { return new record_t(core::deep_copy, *this); }

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_record_t(output_archive_t& ar, const scattering::record_t& record) { save_handle(ar, record); }
void load_record_t(input_archive_t& ar, scattering::record_t& record) { load_entity_handle(ar, record); }

}  // namespace ulvane::core::serialization
