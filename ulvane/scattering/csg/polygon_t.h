#pragma once

#include <vector>

#include "ulvane/scattering/csg/color_t.h"
#include "ulvane/scattering/csg/plane_t.h"
#include "ulvane/scattering/csg/vertex_t.h"

namespace ulvane::scattering::csg {

// A planar convex polygon of at least three vertices, in order around it; nothing checks
// planarity or convexity. `plane` is set at construction and by `update_plane`.
struct polygon_t {
    std::vector<vertex_t> vertices;
    color_t color;
    plane_t plane;

    // Throws ulvane_exc "wrong number of vertices, expected >=3" for fewer than three vertices.
    polygon_t(std::vector<vertex_t> vertices, color_t color);

    // The plane through the first three vertices, however thin the polygon. Where those are
    // collinear to rounding (the third within some hundred roundings of the largest
    // coordinate of the line through the others), the plane of the whole polygon's area
    // vector instead; a polygon collinear to rounding gets the plane without direction. The
    // plane keeps the larger of its former tolerance and the new one: moving the vertices
    // does not make them more precise. Throws as the constructor when the vertices have been
    // cut below three.
    void update_plane();

    // Turns the polygon over: reversed vertex order, flipped vertex normals and plane.
    void flip();
};

}  // namespace ulvane::scattering::csg
