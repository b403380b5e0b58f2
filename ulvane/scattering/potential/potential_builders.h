#pragma once

#include <complex>
#include <string>
#include <vector>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/potential/position_block.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_t.h"

// Ready potential functors. Every handle is shared with the caller's, so a later change of a
// parameter, the material or the source is seen at the next evaluation. The shape builders place
// their shape at a fresh origin of constants, named after the shape ("Box", ...) with the colour
// "FF0000"; the particles are placed by the positions alone: a list of vertices, or a block of
// plain numbers (position_list_t::of_values). `name` and `notes` go to the functor's "Name" and
// "Notes".
namespace ulvane::scattering::potential {

using cplx_functor_t = core::functor_t<std::complex<double>>;

cplx_functor_t make_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz, shape_t shape,
                              material_t material, source_t source, position_list_t positions, std::string name,
                              std::string notes);

// The shape of a geometry ("Shape3D", no colour), with an empty source.
cplx_functor_t make_shape_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz, material_t material,
                                    geometry_t geometry, core::parameter_t swx, core::parameter_t swy,
                                    core::parameter_t swz, position_list_t positions, std::string name,
                                    std::string notes);

cplx_functor_t make_box_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz, material_t material,
                                  source_t source, core::parameter_t wx, core::parameter_t wy, core::parameter_t wz,
                                  core::parameter_t swx, core::parameter_t swy, core::parameter_t swz,
                                  position_list_t positions, std::string name, std::string notes);

cplx_functor_t make_sphere_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz, material_t material,
                                     source_t source, core::parameter_t radius, core::parameter_t sw,
                                     position_list_t positions, std::string name, std::string notes);

cplx_functor_t make_cylinder_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                       material_t material, source_t source, core::parameter_t radius,
                                       core::parameter_t height, core::parameter_t swp, core::parameter_t swz,
                                       position_list_t positions, std::string name, std::string notes);

cplx_functor_t make_pyramid_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                      material_t material, source_t source, core::parameter_t wx_bot,
                                      core::parameter_t wx_top, core::parameter_t wy_bot, core::parameter_t wy_top,
                                      vertex_t center_bot, vertex_t center_top, core::parameter_t swx,
                                      core::parameter_t swy, core::parameter_t swz, position_list_t positions,
                                      std::string name, std::string notes);

}  // namespace ulvane::scattering::potential
