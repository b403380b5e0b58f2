/*
 * Builds planes from three points and sorts or cuts polygons by a plane. Splitting first merges
 * the sides of a polygon's vertices into one class; a polygon on one side or in the plane moves on
 * whole, and a spanning one is walked edge by edge into two new polygons.
 */
#include "ulvane/scattering/csg/plane_t.h"

#include <algorithm>
#include <utility>

#include "ulvane/scattering/csg/polygon_t.h"

namespace ulvane::scattering::csg {

namespace {

// A piece cut from the polygon: its colour, and its own plane with no less tolerance than the
// polygon's, since its vertices are no more precise.
polygon_t piece_of(const polygon_t& polygon, std::vector<vertex_t> vertices) {
    polygon_t piece(std::move(vertices), polygon.color);
    piece.plane.tolerance = std::max(piece.plane.tolerance, polygon.plane.tolerance);
    return piece;
}

}  // namespace

plane_t plane_t::from_points(const vector_t& a, const vector_t& b, const vector_t& c) {
    const vector_t n = cross(b - a, c - a);
    const double len = length(n);
    // A zero length would fill the plane with NaN, and a NaN plane silently swallows
    // every polygon of a tree as coplanar.
    if (len == 0.0) return {};
    const vector_t unit = n / len;
    // For (0,0,2), (1,0,2), (0,1,2) the cross product is (0,0,1), so w is 2.
    return {unit, dot(unit, a),
            coplanar_distance(std::max({largest_coordinate(a), largest_coordinate(b), largest_coordinate(c)}))};
}

// Negating both keeps the same points in the plane and swaps front with back.
void plane_t::flip() {
    normal = -normal;
    w = -w;
}

void plane_t::split_polygon(polygon_t polygon, std::vector<polygon_t>& coplanar_front,
                            std::vector<polygon_t>& coplanar_back, std::vector<polygon_t>& front,
                            std::vector<polygon_t>& back) const {
    const double within = std::max(tolerance, polygon.plane.tolerance);
    int type = COPLANAR;
    // COPLANAR is 0 and changes nothing, so a polygon that only touches the plane keeps its side;
    // FRONT with BACK gives 3, SPANNING.
    for (const vertex_t& v : polygon.vertices) type |= classify(v.pos, within);

    switch (type) {
        case COPLANAR:
            (dot(normal, polygon.plane.normal) > 0.0 ? coplanar_front : coplanar_back).push_back(std::move(polygon));
            return;
        case FRONT:
            front.push_back(std::move(polygon));
            return;
        case BACK:
            back.push_back(std::move(polygon));
            return;
        default:
            break;
    }

    const std::vector<vertex_t>& vs = polygon.vertices;
    const std::size_t n = vs.size();
    std::vector<vertex_t> f;
    std::vector<vertex_t> b;
    f.reserve(n + 1);
    b.reserve(n + 1);
    int ti = classify(vs[0].pos, within);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const int tj = classify(vs[j].pos, within);
        // A vertex in the plane passes both tests and goes to both pieces, so its edges need no
        // cut point.
        if (ti != BACK) f.push_back(vs[i]);
        if (ti != FRONT) b.push_back(vs[i]);
        if ((ti | tj) == SPANNING) {
            // The ends lie strictly on opposite sides, which keeps the divisor from zero. With
            // normal (0,0,1) and w 1, an edge from z = 0 to z = 4 gives s = 0.25.
            const double s = (w - dot(normal, vs[i].pos)) / dot(normal, vs[j].pos - vs[i].pos);
            const vertex_t v = interpolate(vs[i], vs[j], s);
            f.push_back(v);
            b.push_back(v);
        }
        ti = tj;
    }
    if (f.size() >= 3) front.push_back(piece_of(polygon, std::move(f)));
    if (b.size() >= 3) back.push_back(piece_of(polygon, std::move(b)));
}

}  // namespace ulvane::scattering::csg
