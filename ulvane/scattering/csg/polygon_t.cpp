#include "ulvane/scattering/csg/polygon_t.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::csg {

namespace {

// A cut point lies off the line of the edge it was cut from by a few roundings of the largest
// coordinate; within this many, in units of that coordinate's precision, points are collinear
// for all the arithmetic can tell. A thinner face has no plane that its vertices fix.
constexpr double collinear_roundings = 128 * std::numeric_limits<double>::epsilon();

// Whether c lies farther than rounding from the line through a and b: the triangle's height over
// its longest side, |(b − a) × (c − a)| over that side, against the rounding of the coordinates.
bool spans_a_plane(const vector_t& a, const vector_t& b, const vector_t& c) {
    const double longest = std::sqrt(std::max({dot(b - a, b - a), dot(c - a, c - a), dot(c - b, c - b)}));
    const double scale = std::max({largest_coordinate(a), largest_coordinate(b), largest_coordinate(c)});
    return length(cross(b - a, c - a)) > collinear_roundings * scale * longest;
}

// The plane along the polygon's area vector (the sum of its fan triangles' cross products), or
// none when the polygon's width, its area over its reach, is within rounding of 0.
plane_t area_plane(const std::vector<vertex_t>& vertices) {
    const vector_t origin = vertices[0].pos;
    vector_t area;
    double reach = 0.0;
    double scale = largest_coordinate(origin);
    for (std::size_t k = 1; k < vertices.size(); ++k) {
        const vector_t a = vertices[k].pos - origin;
        if (k + 1 < vertices.size()) area = area + cross(a, vertices[k + 1].pos - origin);
        reach = std::max(reach, dot(a, a));
        scale = std::max(scale, largest_coordinate(vertices[k].pos));
    }
    const double len = length(area);
    if (!(len > collinear_roundings * scale * std::sqrt(reach))) return {};
    const vector_t unit = area / len;
    return {unit, dot(unit, origin), coplanar_distance(scale)};
}

}  // namespace

polygon_t::polygon_t(std::vector<vertex_t> vertices, color_t color) : vertices(std::move(vertices)), color(color) {
    update_plane();
}

void polygon_t::update_plane() {
    if (vertices.size() < 3) throw_ulvane_exc("wrong number of vertices, expected >=3");
    const vector_t& a = vertices[0].pos;
    const vector_t& b = vertices[1].pos;
    const vector_t& c = vertices[2].pos;
    const double tolerance = plane.tolerance;
    plane = spans_a_plane(a, b, c) ? plane_t::from_points(a, b, c) : area_plane(vertices);
    plane.tolerance = std::max(plane.tolerance, tolerance);
}

void polygon_t::flip() {
    std::reverse(vertices.begin(), vertices.end());
    for (vertex_t& v : vertices) v.flip();
    plane.flip();
}

}  // namespace ulvane::scattering::csg
