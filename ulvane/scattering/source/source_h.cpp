/*
 * Implements a source whose wavelength and unit are settings read anew on each call, so a changed
 * setting takes effect at the next request.
 */
#include "ulvane/scattering/source/source_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::scattering::source {

template <class S>
source_h<S>::source_h(int radiation_type, core::setting_t wavelength, core::setting_t wavelength_units)
    : m_radiation_type(radiation_type),
      m_wavelength(std::move(wavelength)),
      m_wavelength_units(std::move(wavelength_units)) {}

template <class S>
source_h<S>::~source_h() = default;

template <class S>
source_h<S>* source_h<S>::clone() const {
    // Both settings stay shared with the clone, so a new wavelength set through one source is seen
    // by the other; only the kind is separate.
    return new source_h(*this);
}

template <class S>
double source_h<S>::get_wavelength() const {
    // No unit conversion happens here: 0.154 stored with "nm" comes back as 0.154, and the caller
    // makes it 1.54 ångström.
    return m_wavelength.get_double_value();
}

template <class S>
std::string source_h<S>::get_wavelength_units() const {
    return m_wavelength_units.get_string_value();
}

template <class S>
int source_h<S>::get_radiation_type() const {
    return m_radiation_type;
}

template class source_h<source_t>;

}  // namespace ulvane::scattering::source

template class ulvane::core::member_handler_h<ulvane::scattering::source::source_h<ulvane::scattering::source_t>,
                                              ulvane::scattering::source::abc_source_i>;
