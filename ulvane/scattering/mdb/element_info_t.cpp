#include "ulvane/scattering/mdb/element_info_t.h"

#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_element_info_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_element_info_i>;

namespace ulvane::scattering::mdb {

element_info_t* element_info_t::clone() const { return new element_info_t(core::deep_copy, *this); }

}  // namespace ulvane::scattering::mdb

namespace ulvane::core::serialization {

void save_element_info_t(output_archive_t& ar, const scattering::mdb::element_info_t& element) {
    save_handle(ar, element);
}

void load_element_info_t(input_archive_t& ar, scattering::mdb::element_info_t& element) {
    load_entity_handle(ar, element);
}

}  // namespace ulvane::core::serialization
