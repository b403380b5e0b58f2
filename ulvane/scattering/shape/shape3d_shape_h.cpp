/*
 * Turns a geometry, three scattering widths and a position into a translated mesh for drawing up
 * the solid and a form factor that carries the position's phase. The geometry lives here and the
 * widths and position in the base, so both build methods join the two parts. make_shape3d_shape
 * creates the implementation and leaves wrapping and naming to make_named_shape.
 */
#include "ulvane/scattering/shape/shape3d_shape_h.h"

#include <memory>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/ff/shape3d_ff_h.h"
#include "ulvane/scattering/shape/phase_functor.h"

namespace ulvane::scattering::shape {

template <class S>
shape3d_shape_h<S>::shape3d_shape_h() : base_type(std::vector<core::setting_t>{}) {}

// The order swx, swy, swz fixes the base's parameter slots, which build_form_factor reads back as
// p[0], p[1], p[2].
template <class S>
shape3d_shape_h<S>::shape3d_shape_h(geometry_t geometry, core::parameter_t swx, core::parameter_t swy,
                                    core::parameter_t swz, vertex_t position)
    : base_type({std::move(swx), std::move(swy), std::move(swz)}, std::move(position), {}),
      m_geometry(std::move(geometry)) {}

// A member missing from the list in the header keeps its default value in the copy, because
// m_geometry and its like are filled only by copy_members.
template <class S>
shape3d_shape_h<S>::shape3d_shape_h(const shape3d_shape_h& other) : base_type(other) {
    core::copy_members(*this, other);
}

template <class S>
csg::csg_t shape3d_shape_h<S>::build_geometry() const {
    csg::csg_t mesh = m_geometry.getp()->build_mesh();
    const vertex_t& position = this->m_position;
    // The position is read as numbers at this moment, so a mesh already built does not follow
    // later changes of x, y or z.
    mesh.translate(core::operand_value(position.x), core::operand_value(position.y), core::operand_value(position.z));
    return mesh;
}

template <class S>
core::functor_t<std::complex<double>> shape3d_shape_h<S>::build_form_factor(core::variable_t qx, core::variable_t qy,
                                                                            core::variable_t qz) const {
    const auto& p = this->m_parameters;
    // The variables are passed by copy, not moved, because the body's form factor and the phase
    // both need the same qx, qy, qz.
    return detail::place_form_factor(make_shape3d_ff(qx, qy, qz, m_geometry, p[0], p[1], p[2], "FF Shape3D", ""), qx,
                                     qy, qz, this->m_position);
}

template <class S>
void shape3d_shape_h<S>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template class shape3d_shape_h<shape_t>;

}  // namespace ulvane::scattering::shape

// Stands at global scope because an explicit instantiation must sit in a namespace enclosing its
// template, and ulvane::core does not lie within ulvane::scattering.
template class ulvane::core::member_handler_h<ulvane::scattering::shape::shape3d_shape_h<ulvane::scattering::shape_t>,
                                              ulvane::scattering::shape::parametric_shape_h<3>, void>;

namespace ulvane::scattering {

shape_t make_shape3d_shape(geometry_t geometry, core::parameter_t swx, core::parameter_t swy, core::parameter_t swz,
                           vertex_t position, std::string name, std::string notes) {
    return make_named_shape(
        std::make_unique<shape::shape3d_shape_h<shape_t>>(std::move(geometry), std::move(swx), std::move(swy),
                                                          std::move(swz), std::move(position)),
        std::move(name), std::move(notes));
}

}  // namespace ulvane::scattering
