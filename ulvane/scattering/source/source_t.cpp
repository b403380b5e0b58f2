#include "ulvane/scattering/source/source_t.h"

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::source::abc_source_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::source::abc_source_i>;
template class ulvane::core::constrained_entity_t<ulvane::scattering::source::abc_source_i>;

namespace ulvane::scattering {

source_impl_exc::source_impl_exc() : ulvane_exc("source has not been initialized or provided") {}

namespace {

const source::abc_source_i& implementation_of(const source_t& source) {
    if (source.empty()) throw ulvane_exc(source_impl_exc());
    return *source.get_shared();
}

}  // namespace

source_t* source_t::clone() const { return new source_t(core::deep_copy, *this); }

double source_t::get_wavelength() const { return implementation_of(*this).get_wavelength(); }

std::string source_t::get_wavelength_units() const { return implementation_of(*this).get_wavelength_units(); }

int source_t::get_radiation_type() const { return implementation_of(*this).get_radiation_type(); }

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_source_t(output_archive_t& ar, const scattering::source_t& source) { save_handle(ar, source); }
void load_source_t(input_archive_t& ar, scattering::source_t& source) { load_entity_handle(ar, source); }

}  // namespace ulvane::core::serialization
