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
geometry_h<G>::geometry_h(const geometry_h& other)
    : abc_geometry_i(other),
      m_faces(other.m_faces),
      m_color(other.m_color),
      m_position(share_vertex(other.m_position)),
      m_alpha(other.m_alpha),
      m_beta(other.m_beta),
      m_gamma(other.m_gamma) {
    m_vertices.reserve(other.m_vertices.size());
    for (const vertex_t& v : other.m_vertices) m_vertices.push_back(share_vertex(v));
}

template <class G>
geometry_h<G>::~geometry_h() = default;

template <class G>
geometry_h<G>* geometry_h<G>::clone() const {
    return new geometry_h(*this);
}

template <class G>
void geometry_h<G>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    abc_geometry_i::visit_settings(visitor, depth);
    visitor(m_color);
}

template <class G>
void geometry_h<G>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    for (vertex_t& v : m_vertices) v.visit_entities(visitor, depth);
    m_position.visit_entities(visitor, depth);
    m_alpha.visit_entities(visitor, depth);
    m_beta.visit_entities(visitor, depth);
    m_gamma.visit_entities(visitor, depth);
}

template <class G>
csg::csg_t geometry_h<G>::build_mesh() const {
    const placement_t placement = make_placement(m_position, m_alpha, m_beta, m_gamma);
    if (m_faces.empty()) return {};
    std::vector<csg::vector_t> positions;
    positions.reserve(m_vertices.size());
    for (const vertex_t& v : m_vertices) {
        positions.push_back(
            placement.place_point({core::operand_value(v.x), core::operand_value(v.y), core::operand_value(v.z)}));
    }
    return csg::make_polyhedron_mesh(positions, m_faces, csg::parse_color(m_color.get_string_value()));
}

template class geometry_h<geometry_t>;

}  // namespace ulvane::scattering::geometry
