#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ulvane::scattering::geometry {

// A polyhedron: vertices, faces as lists of vertex indices in order around each face, the
// display colour "Color", and a placement (position and three angles in degrees). The mesh
// has one polygon per face, in face order and with the faces' own winding; each vertex is
// turned by the angles and moved to the position.
template <class G>
class geometry_h : public abc_geometry_i {
public:
    // Empty lists and empty handles: the registry's default instance.
    geometry_h();
    geometry_h(std::vector<vertex_t> vertices, std::vector<std::vector<std::size_t>> faces, std::string color,
               vertex_t position, core::parameter_t alpha, core::parameter_t beta, core::parameter_t gamma);
    // Shares every parameter (expressions included) and "Color"; copies the face lists.
    geometry_h(const geometry_h& other);
    geometry_h& operator=(const geometry_h&) = delete;
    ~geometry_h() override;

    geometry_h* clone() const override;
    // The base's settings, then "Color".
    void visit_settings(std::function<void(core::setting_t&)> visitor, int depth) override;
    // Each vertex's x, y, z; the position's x, y, z; alpha, beta, gamma.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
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
};

}  // namespace ulvane::scattering::geometry

extern template class ulvane::scattering::geometry::geometry_h<ulvane::scattering::geometry_t>;
