#include "ulvane/scattering/roughness/roughness_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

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
    core::visit_member_entities(*this, visitor, depth);
}

template <class R>
void roughness_h<R>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    abc_roughness_i::visit_settings(visitor, depth);
    core::visit_member_settings(*this, visitor, depth);
}

template <class R>
void roughness_h<R>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_roughness_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class R>
void roughness_h<R>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_roughness_i>(ar, *this);
    sz::load_members(ar, *this);
}

template class roughness_h<roughness_t>;

}  // namespace ulvane::scattering::roughness
