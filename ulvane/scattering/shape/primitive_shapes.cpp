/*
 * Implements the box, sphere and cylinder, each able to build a mesh for display and a form factor
 * for scattering from the same parameters. Constructors store parameters and settings in a fixed
 * order, and the build methods read them back by index, so both sides must change together. The
 * position reaches the mesh as a displacement and the form factor as a phase from
 * place_form_factor. The make functions at the end wrap an implementation in a named shape_t.
 */
#include "ulvane/scattering/shape/primitive_shapes.h"

#include <memory>
#include <utility>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/geometry_settings.h"
#include "ulvane/scattering/shape/phase_functor.h"

namespace ulvane::scattering::shape {

namespace {

using complex_functor_t = core::functor_t<std::complex<double>>;
using core::parameter_t;

// Shared by the default constructors and the make functions, so a default instance and a made
// shape start with equal counts. It has to stay at 5 or above, the lower bound of the count
// settings.
constexpr int factory_slices = 15;
const char* const factory_color = "FF0000";

// Makes a new constant on each call, so arguments filled with it do not share one parameter.
parameter_t zero() { return parameter_t::make_from_value(0.0); }

}  // namespace

// The parameters stay empty here, but the colour setting must exist because build_geometry reads
// m_settings[0] without a check.
template <class S>
box_shape_h<S>::box_shape_h() : parametric_shape_h<6>({geometry::make_color_setting(factory_color)}) {}

// The array order fixes the indices used below: 0 to 2 are wx, wy and wz, and 3 to 5 are swx, swy
// and swz.
template <class S>
box_shape_h<S>::box_shape_h(parameter_t wx, parameter_t wy, parameter_t wz, parameter_t swx, parameter_t swy,
                            parameter_t swz, std::string color, vertex_t position)
    : parametric_shape_h<6>(
          {std::move(wx), std::move(wy), std::move(wz), std::move(swx), std::move(swy), std::move(swz)},
          std::move(position), {geometry::make_color_setting(std::move(color))}) {}

// Uses only p[0] to p[2] and the colour. The values swx, swy and swz affect the form factor alone,
// so changing them leaves the mesh as it is.
template <class S>
csg::csg_t box_shape_h<S>::build_geometry() const {
    const auto& p = m_parameters;
    csg::csg_t mesh = geometry::make_box_geometry(p[0], p[1], p[2], m_settings[0].get_string_value(), "Box", "",
                                                  origin_vertex(), zero(), zero(), zero())
                          .getp()
                          ->build_mesh();
    // The box is built at the origin and then moved by the coordinates' current values: with
    // position (1, 2, 3), a mesh point at (0, 0, 0) ends up at (1, 2, 3). Passing the position to
    // the builder as well would move the box twice.
    mesh.translate(core::operand_value(m_position.x), core::operand_value(m_position.y),
                   core::operand_value(m_position.z));
    return mesh;
}

template <class S>
complex_functor_t box_shape_h<S>::build_form_factor(core::variable_t qx, core::variable_t qy,
                                                    core::variable_t qz) const {
    const auto& p = m_parameters;
    // The variables are passed by copy, not moved, because both factors of the product need the
    // same three.
    return detail::place_form_factor(make_box_ff(qx, qy, qz, p[0], p[1], p[2], p[3], p[4], p[5], "FF Box", ""), qx, qy,
                                     qz, m_position);
}

// Slices, stacks and colour must stay in this order, as build_geometry reads them as settings 0, 1
// and 2. The other constructor repeats the order.
template <class S>
sphere_shape_h<S>::sphere_shape_h()
    : parametric_shape_h<2>({geometry::make_count_setting("Number of slices", factory_slices),
                             geometry::make_count_setting("Number of stacks", factory_slices),
                             geometry::make_color_setting(factory_color)}) {}

// The counts become settings and not parameters, so they are not among the values that the form
// factor is built from.
template <class S>
sphere_shape_h<S>::sphere_shape_h(parameter_t radius, parameter_t sw, int slices, int stacks, std::string color,
                                  vertex_t position)
    : parametric_shape_h<2>(
          {std::move(radius), std::move(sw)}, std::move(position),
          {geometry::make_count_setting("Number of slices", slices),
           geometry::make_count_setting("Number of stacks", stacks), geometry::make_color_setting(std::move(color))}) {}

// Unlike the box, the sphere gives its position straight to the builder, so no translation
// follows. The parameter sw is left out because it enters the form factor only.
template <class S>
csg::csg_t sphere_shape_h<S>::build_geometry() const {
    return geometry::make_sphere_geometry(m_parameters[0], m_settings[0].get_int_value(), m_settings[1].get_int_value(),
                                          m_settings[2].get_string_value(), "Sphere", "", share_vertex(m_position))
        .getp()
        ->build_mesh();
}

template <class S>
complex_functor_t sphere_shape_h<S>::build_form_factor(core::variable_t qx, core::variable_t qy,
                                                       core::variable_t qz) const {
    // The form factor gets no position argument; the displacement comes in solely through the
    // phase that place_form_factor multiplies on.
    return detail::place_form_factor(make_sphere_ff(qx, qy, qz, m_parameters[0], m_parameters[1], "FF Sphere", ""), qx,
                                     qy, qz, m_position);
}

// There is no stacks setting here, so the colour is setting 1, not 2 as for the sphere.
template <class S>
cylinder_shape_h<S>::cylinder_shape_h()
    : parametric_shape_h<4>({geometry::make_count_setting("Number of slices", factory_slices),
                             geometry::make_color_setting(factory_color)}) {}

template <class S>
cylinder_shape_h<S>::cylinder_shape_h(parameter_t radius, parameter_t height, parameter_t swp, parameter_t swz,
                                      int slices, std::string color, vertex_t position)
    : parametric_shape_h<4>(
          {std::move(radius), std::move(height), std::move(swp), std::move(swz)}, std::move(position),
          {geometry::make_count_setting("Number of slices", slices), geometry::make_color_setting(std::move(color))}) {}

// Takes radius and height from parameters 0 and 1; swp and swz do not reach the mesh. The position
// is shared with the builder, and the last three arguments are constant zeros.
template <class S>
csg::csg_t cylinder_shape_h<S>::build_geometry() const {
    return geometry::make_cylinder_geometry(m_parameters[0], m_parameters[1], m_settings[0].get_int_value(),
                                            m_settings[1].get_string_value(), "Cylinder", "", share_vertex(m_position),
                                            zero(), zero(), zero())
        .getp()
        ->build_mesh();
}

// All four parameters go in, in stored order: radius, height, swp, swz. An index slip would still
// compile, since they have one type.
template <class S>
complex_functor_t cylinder_shape_h<S>::build_form_factor(core::variable_t qx, core::variable_t qy,
                                                         core::variable_t qz) const {
    const auto& p = m_parameters;
    return detail::place_form_factor(make_cylinder_ff(qx, qy, qz, p[0], p[1], p[2], p[3], "FF Cylinder", ""), qx, qy,
                                     qz, m_position);
}

// The header declares these instantiations extern and the bodies are only here, so a shape used
// with another S would need its own line.
template class box_shape_h<shape_t>;
template class sphere_shape_h<shape_t>;
template class cylinder_shape_h<shape_t>;

}  // namespace ulvane::scattering::shape

namespace ulvane::scattering {

// Arguments are taken by value and moved on, so a caller that passes an lvalue parameter keeps its
// own handle.
shape_t make_box_shape(core::parameter_t wx, core::parameter_t wy, core::parameter_t wz, core::parameter_t swx,
                       core::parameter_t swy, core::parameter_t swz, std::string color, vertex_t position,
                       std::string name, std::string notes) {
    return make_named_shape(std::make_unique<shape::box_shape_h<shape_t>>(
                                std::move(wx), std::move(wy), std::move(wz), std::move(swx), std::move(swy),
                                std::move(swz), std::move(color), std::move(position)),
                            std::move(name), std::move(notes));
}

// Slices and stacks are not arguments: both start at factory_slices. Other starting counts need
// the sphere_shape_h constructor, which takes them.
shape_t make_sphere_shape(core::parameter_t radius, core::parameter_t sw, std::string color, vertex_t position,
                          std::string name, std::string notes) {
    return make_named_shape(
        std::make_unique<shape::sphere_shape_h<shape_t>>(std::move(radius), std::move(sw), shape::factory_slices,
                                                         shape::factory_slices, std::move(color), std::move(position)),
        std::move(name), std::move(notes));
}

// As with the sphere, the slice count is fixed at the factory value, here placed between swz and
// the colour to match the constructor.
shape_t make_cylinder_shape(core::parameter_t radius, core::parameter_t height, core::parameter_t swp,
                            core::parameter_t swz, std::string color, vertex_t position, std::string name,
                            std::string notes) {
    return make_named_shape(std::make_unique<shape::cylinder_shape_h<shape_t>>(
                                std::move(radius), std::move(height), std::move(swp), std::move(swz),
                                shape::factory_slices, std::move(color), std::move(position)),
                            std::move(name), std::move(notes));
}

}  // namespace ulvane::scattering
