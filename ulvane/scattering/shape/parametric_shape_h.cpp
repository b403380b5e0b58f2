/*
 * Supplies construction, copying and the settings walk for shapes that keep their parameters in a
 * fixed-size array. A derived shape passes its settings, and usually its parameters and position,
 * to a protected constructor, then reads them back by index when it builds a mesh or form factor.
 * The template bodies stand here and not in the header, so the sizes in use are instantiated at
 * the end.
 */
#include "ulvane/scattering/shape/parametric_shape_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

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

// The initialiser list copies just the base and the settings. Parameters and position start out
// default-constructed and are filled in the body.
template <std::size_t N>
parametric_shape_h<N>::parametric_shape_h(const parametric_shape_h& other)
    : base_type(other), m_settings(other.m_settings) {
    // Works from the `members` list in the header, which says how each field is copied. A field
    // added to the class but neither listed there nor initialised above would stay at its default
    // in a copy.
    core::copy_members(*this, other);
}

template <std::size_t N>
parametric_shape_h<N>::~parametric_shape_h() = default;

template <std::size_t N>
void parametric_shape_h<N>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    // The visitor goes to the base as a copy because it is called again below for the own
    // settings.
    abc_shape_i::visit_settings(visitor, depth);
    for (core::setting_t& setting : m_settings) visitor(setting);
}

// The header declares these same sizes extern, so a shape with a new N needs a line in both places
// and a matching member_handler_h pair. The sphere uses 2, the cylinder 4, the box 6 and the
// pyramid 13.
template class parametric_shape_h<2>;
template class parametric_shape_h<3>;
template class parametric_shape_h<4>;
template class parametric_shape_h<6>;
template class parametric_shape_h<13>;

}  // namespace ulvane::scattering::shape

template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<2>,
                                              ulvane::scattering::shape::abc_shape_i, void>;
template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<3>,
                                              ulvane::scattering::shape::abc_shape_i, void>;
template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<4>,
                                              ulvane::scattering::shape::abc_shape_i, void>;
template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<6>,
                                              ulvane::scattering::shape::abc_shape_i, void>;
template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<13>,
                                              ulvane::scattering::shape::abc_shape_i, void>;
