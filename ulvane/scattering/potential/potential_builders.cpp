/*
 * Builds ready potentials in two steps: a shape builder makes its shape around origin(), then
 * passes it with the variables, material and positions to make_potential(), where the potential's
 * implementation is created and wrapped in a functor. Handles come in by value and are moved
 * along, so a call gives up its own copies and not the caller's. The variables have to be ones
 * that the shape's form factor has, since the potential's constructor throws otherwise. The
 * caller's name and notes end up on the functor, not on the shape.
 */
#include "ulvane/scattering/potential/potential_builders.h"

#include <memory>
#include <utility>

#include "ulvane/scattering/potential/potentialh_h.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/shape/pyramid_shape_h.h"
#include "ulvane/scattering/shape/shape3d_shape_h.h"

namespace ulvane::scattering::potential {

namespace {

// Passed to the box, sphere, cylinder and pyramid shapes; the shape made from a geometry takes
// none.
constexpr const char* shape_color = "FF0000";

// A fresh origin of constants: the shape's own position is never a free parameter.
vertex_t origin() {
    return {core::parameter_t::make_from_value(0.0), core::parameter_t::make_from_value(0.0),
            core::parameter_t::make_from_value(0.0)};
}

}  // namespace

cplx_functor_t make_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz, shape_t shape,
                              material_t material, source_t source, position_list_t positions, std::string name,
                              std::string notes) {
    // Constructing the implementation builds the form factor from the shape and the three
    // variables and may throw; no functor exists at that point, so nothing has to be undone.
    cplx_functor_t functor(std::make_unique<potentialh_h<cplx_functor_t>>(std::move(qx), std::move(qy), std::move(qz),
                                                                          std::move(shape), std::move(material),
                                                                          std::move(source), std::move(positions)));
    functor.set_name(std::move(name));
    functor.set_notes(std::move(notes));
    return functor;
}

cplx_functor_t make_shape_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz, material_t material,
                                    geometry_t geometry, core::parameter_t swx, core::parameter_t swy,
                                    core::parameter_t swz, position_list_t positions, std::string name,
                                    std::string notes) {
    shape_t shape = make_shape3d_shape(std::move(geometry), std::move(swx), std::move(swy), std::move(swz), origin(),
                                       "Shape3D", "");
    // An empty source takes the source's place because this builder is given none; the material is
    // then asked for its SLD with that empty handle.
    return make_potential(std::move(qx), std::move(qy), std::move(qz), std::move(shape), std::move(material),
                          source_t(), std::move(positions), std::move(name), std::move(notes));
}

// Widths come first, then the three sw parameters, each group in x, y, z order. They share one
// type, so a swapped pair compiles and gives a different solid.
cplx_functor_t make_box_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz, material_t material,
                                  source_t source, core::parameter_t wx, core::parameter_t wy, core::parameter_t wz,
                                  core::parameter_t swx, core::parameter_t swy, core::parameter_t swz,
                                  position_list_t positions, std::string name, std::string notes) {
    shape_t shape = make_box_shape(std::move(wx), std::move(wy), std::move(wz), std::move(swx), std::move(swy),
                                   std::move(swz), shape_color, origin(), "Box", "");
    return make_potential(std::move(qx), std::move(qy), std::move(qz), std::move(shape), std::move(material),
                          std::move(source), std::move(positions), std::move(name), std::move(notes));
}

// A single sw serves the sphere, where the box takes one for each axis.
cplx_functor_t make_sphere_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz, material_t material,
                                     source_t source, core::parameter_t radius, core::parameter_t sw,
                                     position_list_t positions, std::string name, std::string notes) {
    shape_t shape = make_sphere_shape(std::move(radius), std::move(sw), shape_color, origin(), "Sphere", "");
    return make_potential(std::move(qx), std::move(qy), std::move(qz), std::move(shape), std::move(material),
                          std::move(source), std::move(positions), std::move(name), std::move(notes));
}

// Radius and height describe the solid, and swp and swz follow in that order; as with the box, the
// compiler cannot catch an exchange.
cplx_functor_t make_cylinder_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                       material_t material, source_t source, core::parameter_t radius,
                                       core::parameter_t height, core::parameter_t swp, core::parameter_t swz,
                                       position_list_t positions, std::string name, std::string notes) {
    shape_t shape = make_cylinder_shape(std::move(radius), std::move(height), std::move(swp), std::move(swz),
                                        shape_color, origin(), "Cylinder", "");
    return make_potential(std::move(qx), std::move(qy), std::move(qz), std::move(shape), std::move(material),
                          std::move(source), std::move(positions), std::move(name), std::move(notes));
}

// Bottom comes before top in each pair: wx_bot, wx_top, wy_bot, wy_top, and then the two centres.
// The centres are the caller's handles and may hold free parameters, while the position of the
// whole shape stays at origin().
cplx_functor_t make_pyramid_potential(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                      material_t material, source_t source, core::parameter_t wx_bot,
                                      core::parameter_t wx_top, core::parameter_t wy_bot, core::parameter_t wy_top,
                                      vertex_t center_bot, vertex_t center_top, core::parameter_t swx,
                                      core::parameter_t swy, core::parameter_t swz, position_list_t positions,
                                      std::string name, std::string notes) {
    shape_t shape = make_pyramid_shape(std::move(wx_bot), std::move(wx_top), std::move(wy_bot), std::move(wy_top),
                                       std::move(center_bot), std::move(center_top), std::move(swx), std::move(swy),
                                       std::move(swz), shape_color, origin(), "Pyramid", "");
    return make_potential(std::move(qx), std::move(qy), std::move(qz), std::move(shape), std::move(material),
                          std::move(source), std::move(positions), std::move(name), std::move(notes));
}

}  // namespace ulvane::scattering::potential
