/*
 * Implements a pyramid given by two face centres, which may lie obliquely to each other. The
 * centres are turned into a height, two angles and a middle point, as the geometry builder
 * expects. These are parameter expressions rather than numbers, so a geometry built once follows
 * later changes of the members. Mesh and form factor share this step and differ in how the
 * position enters: as an offset for the mesh, as a phase for the form factor.
 */
#include "ulvane/scattering/shape/pyramid_shape_h.h"

#include <memory>
#include <utility>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/ff/shape3d_ff_h.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/geometry_settings.h"
#include "ulvane/scattering/shape/phase_functor.h"

namespace ulvane::scattering::shape {

namespace {

using core::parameter_t;

// Names the slots of m_parameters, from wx_bot at 0 through bot_x at 4 to swz at 12. The enum is
// unscoped so that the names index the array directly. The order must match the list in the
// constructor, whose arguments of the same names hide some of these.
enum member : std::size_t { wx_bot, wx_top, wy_bot, wy_top, bot_x, bot_y, bot_z, top_x, top_y, top_z, swx, swy, swz };

constexpr double degrees_per_radian = 57.29577951308232;

// Yields a new expression over the given angle, not a converted number: it reads 90 while the
// angle is π/2 and follows when the angle changes.
parameter_t in_degrees(parameter_t radians) {
    return core::make_multiply_parameter(std::move(radians), parameter_t::make_from_value(degrees_per_radian));
}

parameter_t square(const parameter_t& a) { return core::make_multiply_parameter(a, a); }

parameter_t midpoint(const parameter_t& a, const parameter_t& b) {
    return core::make_divide_parameter_by_value(core::make_plus_parameter(a, b), 2.0);
}

}  // namespace

template <class S>
pyramid_shape_h<S>::pyramid_shape_h() : parametric_shape_h<13>({geometry::make_color_setting("FF0000")}) {}

// Both centres are split into their coordinates, bottom first, so that all thirteen values lie in
// one array in the order of the enum.
template <class S>
pyramid_shape_h<S>::pyramid_shape_h(parameter_t wx_bot, parameter_t wx_top, parameter_t wy_bot, parameter_t wy_top,
                                    vertex_t center_bot, vertex_t center_top, parameter_t swx, parameter_t swy,
                                    parameter_t swz, std::string color, vertex_t position)
    : parametric_shape_h<13>(
          {std::move(wx_bot), std::move(wx_top), std::move(wy_bot), std::move(wy_top), std::move(center_bot.x),
           std::move(center_bot.y), std::move(center_bot.z), std::move(center_top.x), std::move(center_top.y),
           std::move(center_top.z), std::move(swx), std::move(swy), std::move(swz)},
          std::move(position), {geometry::make_color_setting(std::move(color))}) {}

// For a bottom centre (0, 0, 0) and a top centre (3, 0, 4), dx is 3 and dz is 4. This gives height
// 5, azimuth 0, a polar angle of about 36.87 degrees and the middle (1.5, 0, 2).
template <class S>
geometry_t pyramid_shape_h<S>::build_pyramid_geometry(const vertex_t* offset) const {
    const auto& p = m_parameters;
    const parameter_t dx = core::make_minus_parameter(p[top_x], p[bot_x]);
    const parameter_t dy = core::make_minus_parameter(p[top_y], p[bot_y]);
    const parameter_t dz = core::make_minus_parameter(p[top_z], p[bot_z]);
    // This is the squared horizontal distance, 9 in the example. The height adds dz squared before
    // taking the root, while the polar angle needs the root of this value alone.
    const parameter_t across = core::make_plus_parameter(square(dx), square(dy));
    const parameter_t height = core::make_sqrt_parameter(core::make_plus_parameter(across, square(dz)));
    const parameter_t azimuth = core::make_atan2_parameter(dy, dx);
    // The first argument is never negative, so the angle runs from 0, with the top straight above
    // the bottom, to 180 degrees, with the top straight below. Swapping the two centres therefore
    // turns the pyramid over.
    const parameter_t polar = core::make_atan2_parameter(core::make_sqrt_parameter(across), dz);
    vertex_t centre(midpoint(p[bot_x], p[top_x]), midpoint(p[bot_y], p[top_y]), midpoint(p[bot_z], p[top_z]));
    // The offset is added as expressions too, so the result still follows both the centres and the
    // offset.
    if (offset)
        centre =
            vertex_t(core::make_plus_parameter(centre.x, offset->x), core::make_plus_parameter(centre.y, offset->y),
                     core::make_plus_parameter(centre.z, offset->z));
    // The angles were computed in radians and are converted only here. The values swx, swy and swz
    // are not part of the geometry.
    return geometry::make_pyramid_geometry(p[wx_bot], p[wx_top], p[wy_bot], p[wy_top], height,
                                           m_settings[0].get_string_value(), "Pyramid", "", std::move(centre),
                                           in_degrees(azimuth), in_degrees(polar), parameter_t::make_from_value(0.0));
}

template <class S>
csg::csg_t pyramid_shape_h<S>::build_geometry() const {
    return build_pyramid_geometry(&m_position).getp()->build_mesh();
}

template <class S>
core::functor_t<std::complex<double>> pyramid_shape_h<S>::build_form_factor(core::variable_t qx, core::variable_t qy,
                                                                            core::variable_t qz) const {
    const auto& p = m_parameters;
    // The null offset keeps the position out of the geometry. With &m_position here, the
    // displacement would count twice, once in the shape and once in the phase.
    return detail::place_form_factor(
        make_shape3d_ff(qx, qy, qz, build_pyramid_geometry(nullptr), p[swx], p[swy], p[swz], "FF Shape3D", ""), qx, qy,
        qz, m_position);
}

template class pyramid_shape_h<shape_t>;

}  // namespace ulvane::scattering::shape

namespace ulvane::scattering {

// The two centres place the pyramid's faces, and `position` moves the whole body on top of that:
// centres (0, 0, 0) and (0, 0, 2) with position (0, 0, 5) put the middle at z = 6.
shape_t make_pyramid_shape(core::parameter_t wx_bot, core::parameter_t wx_top, core::parameter_t wy_bot,
                           core::parameter_t wy_top, vertex_t center_bot, vertex_t center_top, core::parameter_t swx,
                           core::parameter_t swy, core::parameter_t swz, std::string color, vertex_t position,
                           std::string name, std::string notes) {
    return make_named_shape(std::make_unique<shape::pyramid_shape_h<shape_t>>(
                                std::move(wx_bot), std::move(wx_top), std::move(wy_bot), std::move(wy_top),
                                std::move(center_bot), std::move(center_top), std::move(swx), std::move(swy),
                                std::move(swz), std::move(color), std::move(position)),
                            std::move(name), std::move(notes));
}

}  // namespace ulvane::scattering
