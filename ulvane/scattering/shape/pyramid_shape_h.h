#pragma once

#include <complex>
#include <string>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/shape/parametric_shape_h.h"
#include "ulvane/scattering/shape/shape_t.h"

namespace ulvane::scattering::shape {

// A truncated pyramid between a bottom and a top centre, with rectangular bottom and top faces
// (widths along its own x and y), its axis along the direction from the bottom centre to the top
// centre. Its form factor is the polyhedral one ("FF Shape3D") of its mesh times the phase of
// the position. Members in order: wx_bot, wx_top, wy_bot, wy_top, center_bot x, y, z,
// center_top x, y, z, swx, swy, swz, then the position and "Color". A copy shares all sixteen
// parameters and the setting. The registry's default instance has "Color" "FF0000".
template <class S>
class pyramid_shape_h final : public parametric_shape_h<13> {
public:
    pyramid_shape_h();
    pyramid_shape_h(core::parameter_t wx_bot, core::parameter_t wx_top, core::parameter_t wy_bot,
                    core::parameter_t wy_top, vertex_t center_bot, vertex_t center_top, core::parameter_t swx,
                    core::parameter_t swy, core::parameter_t swz, std::string color, vertex_t position);
    pyramid_shape_h(const pyramid_shape_h&) = default;

    pyramid_shape_h* clone() const override { return new pyramid_shape_h(*this); }
    // The pyramid's mesh about the middle of its axis moved by the position.
    csg::csg_t build_geometry() const override;
    core::functor_t<std::complex<double>> build_form_factor(core::variable_t qx, core::variable_t qy,
                                                            core::variable_t qz) const override;

private:
    // The pyramid about the middle of its axis, moved by `offset` when given, made of parameter
    // expressions over the members, so that it follows their later changes.
    geometry_t build_pyramid_geometry(const vertex_t* offset) const;
};

}  // namespace ulvane::scattering::shape

extern template class ulvane::scattering::shape::pyramid_shape_h<ulvane::scattering::shape_t>;

namespace ulvane::scattering {

// Makes the implementation, wraps it and sets its "Name" and "Notes".
shape_t make_pyramid_shape(core::parameter_t wx_bot, core::parameter_t wx_top, core::parameter_t wy_bot,
                           core::parameter_t wy_top, vertex_t center_bot, vertex_t center_top, core::parameter_t swx,
                           core::parameter_t swy, core::parameter_t swz, std::string color, vertex_t position,
                           std::string name, std::string notes);

}  // namespace ulvane::scattering
