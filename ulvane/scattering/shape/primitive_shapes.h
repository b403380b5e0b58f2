#pragma once

#include <complex>
#include <string>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/shape/parametric_shape_h.h"
#include "ulvane/scattering/shape/shape_t.h"

// The closed-form shapes, whose form factors are the analytic ones ("FF Box", "FF Sphere",
// "FF Cylinder") times the phase of the position. The registry's default instances have empty
// parameters, the position (0, 0, 0) and the settings the factories give ("FF0000", 15 slices
// and stacks), so that a loaded shape, whose record holds no settings, still builds its mesh.
namespace ulvane::scattering::shape {

// Parameters wx, wy, wz, swx, swy, swz; setting "Color".
template <class S>
class box_shape_h final : public parametric_shape_h<6> {
public:
    box_shape_h();
    box_shape_h(core::parameter_t wx, core::parameter_t wy, core::parameter_t wz, core::parameter_t swx,
                core::parameter_t swy, core::parameter_t swz, std::string color, vertex_t position);
    box_shape_h(const box_shape_h&) = default;

    box_shape_h* clone() const override { return new box_shape_h(*this); }
    // The box mesh centred on the origin, translated by the position.
    csg::csg_t build_geometry() const override;
    core::functor_t<std::complex<double>> build_form_factor(core::variable_t qx, core::variable_t qy,
                                                            core::variable_t qz) const override;
};

// Parameters radius, sw; settings "Number of slices", "Number of stacks" (each in [5,
// 2147483647]), "Color".
template <class S>
class sphere_shape_h final : public parametric_shape_h<2> {
public:
    sphere_shape_h();
    // Throws the bounded setting's initial-value error for a count outside [5, 2147483647].
    sphere_shape_h(core::parameter_t radius, core::parameter_t sw, int slices, int stacks, std::string color,
                   vertex_t position);
    sphere_shape_h(const sphere_shape_h&) = default;

    sphere_shape_h* clone() const override { return new sphere_shape_h(*this); }
    // The sphere mesh built about the position.
    csg::csg_t build_geometry() const override;
    core::functor_t<std::complex<double>> build_form_factor(core::variable_t qx, core::variable_t qy,
                                                            core::variable_t qz) const override;
};

// Parameters radius, height (axis z), swp, swz; settings "Number of slices", "Color".
template <class S>
class cylinder_shape_h final : public parametric_shape_h<4> {
public:
    cylinder_shape_h();
    // Throws the bounded setting's initial-value error for a count outside [5, 2147483647].
    cylinder_shape_h(core::parameter_t radius, core::parameter_t height, core::parameter_t swp, core::parameter_t swz,
                     int slices, std::string color, vertex_t position);
    cylinder_shape_h(const cylinder_shape_h&) = default;

    cylinder_shape_h* clone() const override { return new cylinder_shape_h(*this); }
    // The cylinder mesh built about the position.
    csg::csg_t build_geometry() const override;
    core::functor_t<std::complex<double>> build_form_factor(core::variable_t qx, core::variable_t qy,
                                                            core::variable_t qz) const override;
};

}  // namespace ulvane::scattering::shape

extern template class ulvane::scattering::shape::box_shape_h<ulvane::scattering::shape_t>;
extern template class ulvane::scattering::shape::sphere_shape_h<ulvane::scattering::shape_t>;
extern template class ulvane::scattering::shape::cylinder_shape_h<ulvane::scattering::shape_t>;

namespace ulvane::scattering {

// Each makes the implementation (the sphere with 15 slices and stacks, the cylinder with 15
// slices), wraps it and sets its "Name" and "Notes".
shape_t make_box_shape(core::parameter_t wx, core::parameter_t wy, core::parameter_t wz, core::parameter_t swx,
                       core::parameter_t swy, core::parameter_t swz, std::string color, vertex_t position,
                       std::string name, std::string notes);
shape_t make_sphere_shape(core::parameter_t radius, core::parameter_t sw, std::string color, vertex_t position,
                          std::string name, std::string notes);
shape_t make_cylinder_shape(core::parameter_t radius, core::parameter_t height, core::parameter_t swp,
                            core::parameter_t swz, std::string color, vertex_t position, std::string name,
                            std::string notes);

}  // namespace ulvane::scattering
