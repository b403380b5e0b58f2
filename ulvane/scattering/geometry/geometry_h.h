#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_members.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ulvane::scattering::geometry {

// A polyhedron: vertices, faces as lists of vertex indices in order around each face, the
// display colour "Color", and a placement (position and three angles in degrees). The mesh
// has one polygon per face, in face order and with the faces' own winding; each vertex is
// turned by the angles and moved to the position.
template <class G>
class geometry_h : public core::member_visits_h<geometry_h<G>, abc_geometry_i> {
    using base_type = core::member_visits_h<geometry_h<G>, abc_geometry_i>;

public:
    using typename abc_geometry_i::entity_interface_type;

    // Empty lists and empty handles: the registry's default instance.
    geometry_h();
    geometry_h(std::vector<vertex_t> vertices, std::vector<std::vector<std::size_t>> faces, std::string color,
               vertex_t position, core::parameter_t alpha, core::parameter_t beta, core::parameter_t gamma);
    // Shares every parameter (expressions included) and "Color"; copies the face lists.
    geometry_h(const geometry_h& other) : base_type(other) { core::copy_members(*this, other); }
    geometry_h& operator=(const geometry_h&) = delete;
    ~geometry_h() override;

    geometry_h* clone() const override;
    // Throws ulvane_exc naming the face and index for an index outside the vertex list, and
    // "wrong number of vertices, expected >=3" for a face of fewer than three indices.
    csg::csg_t build_mesh() const override;

    const std::vector<vertex_t>& vertices() const { return m_vertices; }
    const std::vector<std::vector<std::size_t>>& faces() const { return m_faces; }
    const core::setting_t& color() const { return m_color; }
    const vertex_t& position() const { return m_position; }
    const core::parameter_t& alpha() const { return m_alpha; }
    const core::parameter_t& beta() const { return m_beta; }
    const core::parameter_t& gamma() const { return m_gamma; }

private:
    std::vector<vertex_t> m_vertices;
    std::vector<std::vector<std::size_t>> m_faces;
    core::setting_t m_color;
    vertex_t m_position;
    core::parameter_t m_alpha;
    core::parameter_t m_beta;
    core::parameter_t m_gamma;

public:
    // Visited in list order: each vertex's x, y, z; the position's x, y, z; alpha, beta, gamma;
    // the setting after the base's.
    using self = geometry_h;
    using members =
        core::member_list<core::member_copied_by<&self::m_vertices, &share_vertices>, core::member<&self::m_faces>,
                          core::member<&self::m_color>, core::member_copied_by<&self::m_position, &share_vertex>,
                          core::shared_member<&self::m_alpha>, core::shared_member<&self::m_beta>,
                          core::shared_member<&self::m_gamma>>;
};

}  // namespace ulvane::scattering::geometry

extern template class ulvane::scattering::geometry::geometry_h<ulvane::scattering::geometry_t>;
