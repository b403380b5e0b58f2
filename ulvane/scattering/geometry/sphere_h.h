#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/scattering/csg/vertex_t.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ulvane::scattering::geometry {

// Appends the sphere vertex at the azimuth and the polar angle (radians): the unit direction
// u = (cos(azimuth)·sin(polar), cos(polar), sin(azimuth)·sin(polar)), whose polar axis is +y
// and whose azimuth turns from +x towards +z, gives the position centre + radius·u and the
// normal u.
void append_sphere_vertex(std::vector<csg::vertex_t>& vertices, double azimuth, double polar, double radius,
                          const csg::vector_t& centre);

// A sphere about a position, tessellated with "Number of slices" azimuth steps and "Number of
// stacks" polar steps (each at least 5): per slice a top and a bottom cap triangle, and four
// triangles around the centre of each band cell. Every triangle faces outward. A mesh of more
// than max_mesh_polygons (tessellation_limit.h) is refused before it is built.
template <class G>
class sphere_h : public core::member_visits_h<sphere_h<G>, abc_geometry_i> {
    using base_type = core::member_visits_h<sphere_h<G>, abc_geometry_i>;

public:
    // Throws the bounded setting's initial-value error for a count outside [5, 2147483647].
    sphere_h(core::parameter_t radius, int slices, int stacks, vertex_t position, std::string color);
    // Shares every parameter and setting.
    sphere_h(const sphere_h& other) : base_type(other) { core::copy_members(*this, other); }
    sphere_h& operator=(const sphere_h&) = delete;
    ~sphere_h() override;

    sphere_h* clone() const override;
    csg::csg_t build_mesh() const override;

    const core::parameter_t& radius() const { return m_radius; }
    const core::setting_t& slices() const { return m_slices; }
    const core::setting_t& stacks() const { return m_stacks; }
    const vertex_t& position() const { return m_position; }
    const core::setting_t& color() const { return m_color; }

private:
    core::parameter_t m_radius;
    core::setting_t m_slices;
    core::setting_t m_stacks;
    vertex_t m_position;
    core::setting_t m_color;

public:
    // Visited in list order, the settings after the base's.
    using self = sphere_h;
    using members =
        core::member_list<core::shared_member<&self::m_radius>, core::member<&self::m_slices>,
                          core::member<&self::m_stacks>, core::member_copied_by<&self::m_position, &share_vertex>,
                          core::member<&self::m_color>>;
};

}  // namespace ulvane::scattering::geometry

extern template class ulvane::scattering::geometry::sphere_h<ulvane::scattering::geometry_t>;
