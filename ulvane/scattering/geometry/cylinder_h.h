#pragma once

#include <functional>
#include <string>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ulvane::scattering::geometry {

// A cylinder centred on its position, its axis the local z axis turned by the angles
// (degrees), tessellated with "Number of slices" (at least 5) angular steps: per slice a
// bottom cap triangle, a side quadrilateral and a top cap triangle, each facing outward. A
// mesh of more than max_mesh_polygons (tessellation_limit.h) is refused before it is built.
template <class G>
class cylinder_h : public core::member_visits_h<cylinder_h<G>, abc_geometry_i> {
    using base_type = core::member_visits_h<cylinder_h<G>, abc_geometry_i>;

public:
    // Throws the bounded setting's initial-value error for a count outside [5, 2147483647].
    cylinder_h(core::parameter_t radius, core::parameter_t height, vertex_t position, core::parameter_t alpha,
               core::parameter_t beta, core::parameter_t gamma, int slices, std::string color);
    // Shares every parameter and setting.
    cylinder_h(const cylinder_h& other) : base_type(other) { core::copy_members(*this, other); }
    cylinder_h& operator=(const cylinder_h&) = delete;
    ~cylinder_h() override;

    cylinder_h* clone() const override;
    csg::csg_t build_mesh() const override;

    const core::parameter_t& radius() const { return m_radius; }
    const core::parameter_t& height() const { return m_height; }
    const vertex_t& position() const { return m_position; }
    const core::parameter_t& alpha() const { return m_alpha; }
    const core::parameter_t& beta() const { return m_beta; }
    const core::parameter_t& gamma() const { return m_gamma; }
    const core::setting_t& slices() const { return m_slices; }
    const core::setting_t& color() const { return m_color; }

private:
    core::parameter_t m_radius;
    core::parameter_t m_height;
    vertex_t m_position;
    core::parameter_t m_alpha;
    core::parameter_t m_beta;
    core::parameter_t m_gamma;
    core::setting_t m_slices;
    core::setting_t m_color;

public:
    // Visited in list order, the settings after the base's.
    using self = cylinder_h;
    using members =
        core::member_list<core::shared_member<&self::m_radius>, core::shared_member<&self::m_height>,
                          core::member_copied_by<&self::m_position, &share_vertex>, core::shared_member<&self::m_alpha>,
                          core::shared_member<&self::m_beta>, core::shared_member<&self::m_gamma>,
                          core::member<&self::m_slices>, core::member<&self::m_color>>;
};

}  // namespace ulvane::scattering::geometry

extern template class ulvane::scattering::geometry::cylinder_h<ulvane::scattering::geometry_t>;
