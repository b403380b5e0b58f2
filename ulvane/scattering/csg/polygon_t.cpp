#include "ulvane/scattering/csg/polygon_t.h"

#include <algorithm>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::csg {

namespace {

// Below this sine of the angle between two edges, vertices count as collinear.
constexpr double collinear_sine = 1e-9;

// The plane along the polygon's area vector (the sum of its fan triangles' cross
// products), or none when the polygon is thinner than collinear_sine times its reach.
plane_t area_plane(const std::vector<vertex_t>& vertices) {
    const vector_t origin = vertices[0].pos;
    vector_t area;
    double reach = 0.0;
    for (std::size_t k = 1; k + 1 < vertices.size(); ++k) {
        const vector_t a = vertices[k].pos - origin;
        area = area + cross(a, vertices[k + 1].pos - origin);
        reach = std::max(reach, dot(a, a));
    }
    const vector_t last = vertices.back().pos - origin;
    reach = std::max(reach, dot(last, last));
    const double len = length(area);
    if (!(len > collinear_sine * reach)) return {};
    const vector_t unit = area / len;
    return {unit, dot(unit, origin)};
}

}  // namespace

polygon_t::polygon_t(std::vector<vertex_t> vertices, color_t color) : vertices(std::move(vertices)), color(color) {
    update_plane();
}

void polygon_t::update_plane() {
    if (vertices.size() < 3) throw_ulvane_exc("wrong number of vertices, expected >=3");
    const vector_t& a = vertices[0].pos;
    const vector_t ab = vertices[1].pos - a;
    const vector_t ac = vertices[2].pos - a;
    if (length(cross(ab, ac)) > collinear_sine * length(ab) * length(ac)) {
        plane = plane_t::from_points(a, vertices[1].pos, vertices[2].pos);
    } else {
        plane = area_plane(vertices);
    }
}

void polygon_t::flip() {
    std::reverse(vertices.begin(), vertices.end());
    for (vertex_t& v : vertices) v.flip();
    plane.flip();
}

}  // namespace ulvane::scattering::csg
