#pragma once

#include <complex>
#include <functional>
#include <string>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/shape/parametric_shape_h.h"
#include "ulvane/scattering/shape/shape_t.h"

namespace ulvane::scattering::shape {

// The shape of any solid given as a geometry, with scattering widths swx, swy, swz and a
// position. Its form factor is the polyhedral one ("FF Shape3D") of the geometry's mesh times the
// phase of the position. A copy deep-copies the geometry and shares the parameters. It has no
// settings of its own. The record is the member list's (a set geometry's handle record throws
// "not implemented"), with no base part.
template <class S>
class shape3d_shape_h final : public core::member_handler_h<shape3d_shape_h<S>, parametric_shape_h<3>, void> {
    using base_type = core::member_handler_h<shape3d_shape_h<S>, parametric_shape_h<3>, void>;

public:
    using typename base_type::entity_interface_type;

    // The registry's default instance: an empty geometry, empty widths, the position (0, 0, 0).
    shape3d_shape_h();
    shape3d_shape_h(geometry_t geometry, core::parameter_t swx, core::parameter_t swy, core::parameter_t swz,
                    vertex_t position);
    shape3d_shape_h(const shape3d_shape_h& other);

    shape3d_shape_h* clone() const override { return new shape3d_shape_h(*this); }
    // The geometry's mesh translated by the position.
    csg::csg_t build_geometry() const override;
    core::functor_t<std::complex<double>> build_form_factor(core::variable_t qx, core::variable_t qy,
                                                            core::variable_t qz) const override;
    // The list's alone: the geometry, then the widths and the position's x, y, z (the default
    // would visit the base's widths and position before them, and again after the geometry).
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;

    const geometry_t& geometry() const { return m_geometry; }

private:
    geometry_t m_geometry;

public:
    // The base's members after the geometry, shared as the base copies them.
    using self = shape3d_shape_h;
    using members = core::member_list<core::member<&self::m_geometry>, core::shared_member<&self::m_parameters>,
                                      core::member_copied_by<&self::m_position, &share_vertex>>;
};

}  // namespace ulvane::scattering::shape

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::shape::shape3d_shape_h<ulvane::scattering::shape_t>,
    ulvane::scattering::shape::parametric_shape_h<3>, void>;
extern template class ulvane::scattering::shape::shape3d_shape_h<ulvane::scattering::shape_t>;

namespace ulvane::scattering {

// Makes the implementation over the geometry (shared with the caller's handle), wraps it and sets
// its "Name" and "Notes".
shape_t make_shape3d_shape(geometry_t geometry, core::parameter_t swx, core::parameter_t swy, core::parameter_t swz,
                           vertex_t position, std::string name, std::string notes);

}  // namespace ulvane::scattering
