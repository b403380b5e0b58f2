#pragma once

#include <string>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"

// The geometries of the primitive shapes, made of parameter expressions over the given
// parameters, so that a later change of a parameter is seen at the next mesh build. Each
// result's "Name" and "Notes" are set to `name` and `notes`.
namespace ulvane::scattering::geometry {

// The box of widths wx, wy, wz centred on the local origin, placed by the position and the
// angles (degrees).
geometry_t make_box_geometry(core::parameter_t wx, core::parameter_t wy, core::parameter_t wz, std::string color,
                             std::string name, std::string notes, vertex_t position, core::parameter_t alpha,
                             core::parameter_t beta, core::parameter_t gamma);

// The frustum with the bottom rectangle wx_bot × wy_bot at z = −height/2 and the top
// rectangle wx_top × wy_top at z = +height/2, placed as the box. Top widths of 0 make a
// pyramid whose top face has no area.
geometry_t make_pyramid_geometry(core::parameter_t wx_bot, core::parameter_t wx_top, core::parameter_t wy_bot,
                                 core::parameter_t wy_top, core::parameter_t height, std::string color,
                                 std::string name, std::string notes, vertex_t position, core::parameter_t alpha,
                                 core::parameter_t beta, core::parameter_t gamma);

// A sphere about the position. Counts outside [5, 2147483647] throw the bounded setting's
// initial-value error, and no geometry is made.
geometry_t make_sphere_geometry(core::parameter_t radius, int slices, int stacks, std::string color, std::string name,
                                std::string notes, vertex_t position);

// A cylinder centred on the position, its axis turned by the angles. The slice count is
// checked as the sphere's.
geometry_t make_cylinder_geometry(core::parameter_t radius, core::parameter_t height, int slices, std::string color,
                                  std::string name, std::string notes, vertex_t position, core::parameter_t alpha,
                                  core::parameter_t beta, core::parameter_t gamma);

}  // namespace ulvane::scattering::geometry
