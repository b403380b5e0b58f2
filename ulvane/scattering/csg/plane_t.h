#pragma once

#include <limits>
#include <vector>

#include "ulvane/scattering/csg/vector_t.h"

namespace ulvane::scattering::csg {

struct polygon_t;

// Absolute distance within which a point counts as lying in a plane.
inline constexpr double EPSILON = 1e-10;

// The distance within which points whose coordinates reach `scale` count as lying in a plane:
// EPSILON, or where their spacing as doubles approaches it (beyond some 3e4), a few times that
// spacing, so that rounding of positions alone puts no point off a plane through its neighbours.
inline double coplanar_distance(double scale) {
    constexpr double roundings = 16 * std::numeric_limits<double>::epsilon();
    return roundings * scale > EPSILON ? roundings * scale : EPSILON;
}

// Side of a plane. A polygon's class is the bitwise OR of its vertices' classes.
enum classification : int { COPLANAR = 0, FRONT = 1, BACK = 2, SPANNING = 3 };

// The oriented plane normal·p = w; `normal` points to the front. A plane without
// direction (zero normal, w 0) stands for the plane of degenerate input.
struct plane_t {
    vector_t normal;
    double w = 0.0;
    // Within this distance a point counts as lying in the plane: the coplanar distance of the
    // points the plane was made from, which it keeps when it is moved.
    double tolerance = EPSILON;

    // The plane through a, b and c, front on the side from which they appear
    // counter-clockwise. Collinear points give the plane without direction.
    static plane_t from_points(const vector_t& a, const vector_t& b, const vector_t& c);

    bool has_direction() const { return normal.x != 0.0 || normal.y != 0.0 || normal.z != 0.0; }

    void flip();

    classification classify(const vector_t& p) const { return classify(p, tolerance); }
    classification classify(const vector_t& p, double within) const {
        const double t = dot(normal, p) - w;
        if (t < -within) return BACK;
        if (t > within) return FRONT;
        return COPLANAR;
    }

    // Appends the polygon, or the two pieces it is cut into, to the list of its side; a
    // vertex counts as in the plane within the larger tolerance of this plane and the
    // polygon's, and the pieces keep the polygon's. A polygon in the plane goes to
    // coplanar_front when it faces the same way, else to coplanar_back. The same list may
    // be given for several outputs.
    void split_polygon(polygon_t polygon, std::vector<polygon_t>& coplanar_front, std::vector<polygon_t>& coplanar_back,
                       std::vector<polygon_t>& front, std::vector<polygon_t>& back) const;
};

}  // namespace ulvane::scattering::csg
