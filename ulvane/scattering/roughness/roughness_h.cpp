#include "ulvane/scattering/roughness/roughness_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"

namespace ulvane::scattering::roughness {

namespace sz = core::serialization;

template <class R>
roughness_h<R>::roughness_h(core::parameter_t sigma, core::parameter_t param2, core::parameter_t param3,
                            core::setting_t setting)
    : m_sigma(std::move(sigma)),
      m_param2(std::move(param2)),
      m_param3(std::move(param3)),
      m_setting(std::move(setting)) {}

template <class R>
roughness_h<R>::roughness_h(const roughness_h& other)
    : abc_roughness_i(other),
      m_sigma(core::deep_copy, other.m_sigma),
      m_param2(core::deep_copy, other.m_param2),
      m_param3(core::deep_copy, other.m_param3),
      m_setting(other.m_setting) {}

template <class R>
roughness_h<R>::~roughness_h() = default;

template <class R>
roughness_h<R>* roughness_h<R>::clone() const {
    return new roughness_h(*this);
}

template <class R>
double roughness_h<R>::get_sigma() const {
    return core::operand_value(m_sigma);
}

template <class R>
double roughness_h<R>::get_param2() const {
    return core::operand_value(m_param2);
}

template <class R>
double roughness_h<R>::get_param3() const {
    return core::operand_value(m_param3);
}

template <class R>
void roughness_h<R>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    for (core::parameter_t* member : {&m_sigma, &m_param2, &m_param3}) member->visit_entities(visitor, depth);
}

template <class R>
void roughness_h<R>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    abc_roughness_i::visit_settings(visitor, depth);
    visitor(m_setting);
}

template <class R>
void roughness_h<R>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_roughness_i>(ar, *this);
    for (const core::parameter_t* member : {&m_sigma, &m_param2, &m_param3}) sz::save_parameter_t(ar, *member);
    sz::save_setting_t(ar, m_setting);
}

template <class R>
void roughness_h<R>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_roughness_i>(ar, *this);
    for (core::parameter_t* member : {&m_sigma, &m_param2, &m_param3}) sz::load_parameter_t(ar, *member);
    sz::load_setting_t(ar, m_setting);
}

template class roughness_h<roughness_t>;

}  // namespace ulvane::scattering::roughness
