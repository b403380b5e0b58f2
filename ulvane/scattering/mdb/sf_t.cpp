#include "ulvane/scattering/mdb/sf_t.h"

#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_sf_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_sf_i>;
template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_sfq_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_sfq_i>;

namespace ulvane::scattering {

sf_impl_exc::sf_impl_exc() : ulvane_exc("scattering factor is unknown") {}

namespace {

[[noreturn]] void throw_unknown_factor() { throw ulvane_exc(sf_impl_exc()); }

}  // namespace

sf_t* sf_t::clone() const { return new sf_t(core::deep_copy, *this); }

std::complex<double> sf_t::get_value(double wavelength) const {
    if (!m_impl) throw_unknown_factor();
    return m_impl->get_value(wavelength);
}

sfq_t* sfq_t::clone() const { return new sfq_t(core::deep_copy, *this); }

double sfq_t::get_value(double q) const {
    if (!m_impl) throw_unknown_factor();
    return m_impl->get_value(q);
}

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_sf_t(output_archive_t& ar, const scattering::sf_t& factor) { save_handle(ar, factor); }
void load_sf_t(input_archive_t& ar, scattering::sf_t& factor) { load_entity_handle(ar, factor); }
void save_sfq_t(output_archive_t& ar, const scattering::sfq_t& factor) { save_handle(ar, factor); }
void load_sfq_t(input_archive_t& ar, scattering::sfq_t& factor) { load_entity_handle(ar, factor); }

}  // namespace ulvane::core::serialization
