/*
 * Implements a source whose wavelength is computed from a functor on each request, while the unit
 * and kind are returned as stored.
 */
#include "ulvane/scattering/source/inelastic_source_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::scattering::source {

template <class S>
inelastic_source_h<S>::inelastic_source_h(int radiation_type, core::functor_t<double> wavelength,
                                          core::setting_t wavelength_units)
    : m_radiation_type(radiation_type),
      m_wavelength_functor(std::move(wavelength)),
      m_wavelength_units(std::move(wavelength_units)) {}

template <class S>
inelastic_source_h<S>::~inelastic_source_h() = default;

template <class S>
inelastic_source_h<S>* inelastic_source_h<S>::clone() const {
    // The clone gets its own functor, so changing a variable of one source leaves the other's
    // wavelength alone, but a change to the shared unit setting shows in both.
    return new inelastic_source_h(*this);
}

template <class S>
double inelastic_source_h<S>::get_wavelength() const {
    // Nothing is cached, so two calls may differ: a functor 2 t gives 3 at t = 1.5 and 4 once t is
    // set to 2.
    return core::operand_value(m_wavelength_functor);
}

template <class S>
std::string inelastic_source_h<S>::get_wavelength_units() const {
    return m_wavelength_units.get_string_value();
}

template <class S>
int inelastic_source_h<S>::get_radiation_type() const {
    return m_radiation_type;
}

template class inelastic_source_h<source_t>;

}  // namespace ulvane::scattering::source

template class ulvane::core::member_handler_h<
    ulvane::scattering::source::inelastic_source_h<ulvane::scattering::source_t>,
    ulvane::scattering::source::abc_source_i>;
