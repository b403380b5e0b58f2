#include "ulvane/scattering/source/inelastic_source_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::scattering::source {

namespace sz = core::serialization;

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
    return new inelastic_source_h(*this);
}

template <class S>
double inelastic_source_h<S>::get_wavelength() const {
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

template <class S>
void inelastic_source_h<S>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    abc_source_i::visit_settings(visitor, depth);
    core::visit_member_settings(*this, visitor, depth);
}

template <class S>
void inelastic_source_h<S>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template <class S>
void inelastic_source_h<S>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_source_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class S>
void inelastic_source_h<S>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_source_i>(ar, *this);
    sz::load_members(ar, *this);
}

template class inelastic_source_h<source_t>;

}  // namespace ulvane::scattering::source
