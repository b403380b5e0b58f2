#include "ulvane/scattering/source/source_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::scattering::source {

namespace sz = core::serialization;

template <class S>
source_h<S>::source_h(int radiation_type, core::setting_t wavelength, core::setting_t wavelength_units)
    : m_radiation_type(radiation_type),
      m_wavelength(std::move(wavelength)),
      m_wavelength_units(std::move(wavelength_units)) {}

template <class S>
source_h<S>::~source_h() = default;

template <class S>
source_h<S>* source_h<S>::clone() const {
    return new source_h(*this);
}

template <class S>
double source_h<S>::get_wavelength() const {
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

template <class S>
void source_h<S>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    abc_source_i::visit_settings(visitor, depth);
    core::visit_member_settings(*this, visitor, depth);
}

template <class S>
void source_h<S>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_source_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class S>
void source_h<S>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_source_i>(ar, *this);
    sz::load_members(ar, *this);
}

template class source_h<source_t>;

}  // namespace ulvane::scattering::source
