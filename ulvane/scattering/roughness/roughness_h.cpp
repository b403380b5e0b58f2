/*
 * Holds three roughness parameters and a setting, and reads each parameter's current value on
 * request. The two ways of copying differ in what happens to expressions: clone goes through the
 * copy constructor and its member rules, while make_sharing_copy goes through the tagged
 * constructor and keeps the same handles.
 */
#include "ulvane/scattering/roughness/roughness_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::scattering::roughness {

template <class R>
roughness_h<R>::roughness_h(core::parameter_t sigma, core::parameter_t param2, core::parameter_t param3,
                            core::setting_t setting)
    : m_sigma(std::move(sigma)),
      m_param2(std::move(param2)),
      m_param3(std::move(param3)),
      m_setting(std::move(setting)) {}

// Copies the handles one by one instead of calling copy_members, so expressions stay shared too. A
// member added to the class must be added here as well as to the member list.
template <class R>
roughness_h<R>::roughness_h(sharing_t, const roughness_h& other)
    : base_type(other),
      m_sigma(other.m_sigma),
      m_param2(other.m_param2),
      m_param3(other.m_param3),
      m_setting(other.m_setting) {}

template <class R>
roughness_h<R>::~roughness_h() = default;

template <class R>
roughness_h<R>* roughness_h<R>::clone() const {
    return new roughness_h(*this);
}

// The empty tag selects the sharing constructor; without it this would be the same as clone.
template <class R>
roughness_h<R>* roughness_h<R>::make_sharing_copy() const {
    return new roughness_h(sharing_t{}, *this);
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

template class roughness_h<roughness_t>;

}  // namespace ulvane::scattering::roughness

template class ulvane::core::member_handler_h<
    ulvane::scattering::roughness::roughness_h<ulvane::scattering::roughness_t>,
    ulvane::scattering::roughness::abc_roughness_i>;
