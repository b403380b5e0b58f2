#include "ulvane/scattering/shape/parametric_shape_h.h"

#include <utility>

namespace ulvane::scattering::shape {

vertex_t origin_vertex() {
    return vertex_t(core::parameter_t::make_from_value(0.0), core::parameter_t::make_from_value(0.0),
                    core::parameter_t::make_from_value(0.0));
}

template <std::size_t N>
parametric_shape_h<N>::parametric_shape_h(std::vector<core::setting_t> settings)
    : m_position(origin_vertex()), m_settings(std::move(settings)) {}

template <std::size_t N>
parametric_shape_h<N>::parametric_shape_h(parameters_type parameters, vertex_t position,
                                          std::vector<core::setting_t> settings)
    : m_parameters(std::move(parameters)), m_position(std::move(position)), m_settings(std::move(settings)) {}

template <std::size_t N>
parametric_shape_h<N>::parametric_shape_h(const parametric_shape_h& other)
    : abc_shape_i(other),
      m_parameters(other.m_parameters),
      m_position(share_vertex(other.m_position)),
      m_settings(other.m_settings) {}

template <std::size_t N>
parametric_shape_h<N>::~parametric_shape_h() = default;

template <std::size_t N>
void parametric_shape_h<N>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    abc_shape_i::visit_settings(visitor, depth);
    for (core::setting_t& setting : m_settings) visitor(setting);
}

template <std::size_t N>
void parametric_shape_h<N>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    for (core::parameter_t& parameter : m_parameters) parameter.visit_entities(visitor, depth);
    m_position.visit_entities(visitor, depth);
}

template <std::size_t N>
void parametric_shape_h<N>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    for (const core::parameter_t& parameter : m_parameters) core::serialization::save_parameter_t(ar, parameter);
    for (const core::parameter_t* coordinate : {&m_position.x, &m_position.y, &m_position.z})
        core::serialization::save_parameter_t(ar, *coordinate);
}

template <std::size_t N>
void parametric_shape_h<N>::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    for (core::parameter_t& parameter : m_parameters) core::serialization::load_parameter_t(ar, parameter);
    for (core::parameter_t* coordinate : {&m_position.x, &m_position.y, &m_position.z})
        core::serialization::load_parameter_t(ar, *coordinate);
}

template class parametric_shape_h<2>;
template class parametric_shape_h<3>;
template class parametric_shape_h<4>;
template class parametric_shape_h<6>;
template class parametric_shape_h<13>;

}  // namespace ulvane::scattering::shape
