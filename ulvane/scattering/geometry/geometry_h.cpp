/*
 * Holds a polyhedron as parameter expressions and turns it into a mesh on demand. build_mesh first
 * reads the placement, then evaluates the vertices through it, and finally passes the points with
 * the face lists and the parsed colour to make_polyhedron_mesh. Nothing is cached, so another call
 * reads the parameters again.
 */
#include "ulvane/scattering/geometry/geometry_h.h"

#include <utility>

#include "ulvane/scattering/csg/color_t.h"
#include "ulvane/scattering/csg/polyhedron_mesh.h"
#include "ulvane/scattering/geometry/geometry_settings.h"
#include "ulvane/scattering/geometry/placement_t.h"

namespace ulvane::scattering::geometry {

template <class G>
geometry_h<G>::geometry_h() = default;

template <class G>
geometry_h<G>::geometry_h(std::vector<vertex_t> vertices, std::vector<std::vector<std::size_t>> faces,
                          std::string color, vertex_t position, core::parameter_t alpha, core::parameter_t beta,
                          core::parameter_t gamma)
    : m_vertices(std::move(vertices)),
      m_faces(std::move(faces)),
      m_color(make_color_setting(std::move(color))),
      m_position(std::move(position)),
      m_alpha(std::move(alpha)),
      m_beta(std::move(beta)),
      m_gamma(std::move(gamma)) {}

template <class G>
geometry_h<G>::~geometry_h() = default;

template <class G>
geometry_h<G>* geometry_h<G>::clone() const {
    // The copy shares its parameters with this object, so changing one of them shows in the meshes
    // of both. The caller owns the returned pointer.
    return new geometry_h(*this);
}

template <class G>
csg::csg_t geometry_h<G>::build_mesh() const {
    const placement_t placement = make_placement(m_position, m_alpha, m_beta, m_gamma);
    // Comes after the placement is read, so an empty position or angle handle throws even when
    // there are no faces. The colour text is not parsed on this path.
    if (m_faces.empty()) return {};
    std::vector<csg::vector_t> positions;
    positions.reserve(m_vertices.size());
    // Keeps the order of m_vertices, because the face lists index into `positions` directly.
    for (const vertex_t& v : m_vertices) {
        positions.push_back(
            placement.place_point({core::operand_value(v.x), core::operand_value(v.y), core::operand_value(v.z)}));
    }
    return csg::make_polyhedron_mesh(positions, m_faces, csg::parse_color(m_color.get_string_value()));
}

template class geometry_h<geometry_t>;

}  // namespace ulvane::scattering::geometry
