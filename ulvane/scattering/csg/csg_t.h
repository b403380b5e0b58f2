#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ulvane/scattering/csg/polygon_t.h"
#include "ulvane/scattering/csg/vector_t.h"

namespace ulvane::scattering::csg {

// A solid given by its closed surface, as polygons whose planes face out of it. No
// polygons is the empty solid.
struct csg_t {
    std::vector<polygon_t> polygons;

    csg_t() = default;
    explicit csg_t(std::vector<polygon_t> polygons);

    // The boolean operations leave both operands unchanged. Their results face the way
    // the partition trees leave them, which is outward for outward operands; polygons
    // keep their colours. Operands far from the origin for their size are combined in
    // coordinates relative to a point near them, so that moving both moves the result and
    // changes nothing else. An operand that encloses no volume (no polygons, polygons
    // without area, or a flat surface: thinner than EPSILON) is the empty solid: the union
    // is then the other operand, the difference this one or the empty solid, the
    // intersection the empty solid.
    csg_t unite(const csg_t& other) const;
    csg_t subtract(const csg_t& other) const;
    csg_t intersect(const csg_t& other) const;

    // Moves every vertex; vertex normals stay, planes follow the vertices.
    void translate(double dx, double dy, double dz);

    // Turns the polygons of each piece of the surface, as far as they share edges, to one
    // orientation, then turns each piece over whose front lies inside the solid. Which
    // side is inside is found by counting the surface crossings of a ray from the piece,
    // so solids with several bodies, cavities or concave parts orient correctly. A piece
    // for which every ray grazes an edge or starts on another polygon is left as it is.
    void orient_polygons_outward();

    // Unique vertices (coordinates merged and rounded to 10 decimals), one index list and
    // one unit normal per polygon, in polygon order. Returns the number of vertex
    // references. A polygon whose plane has no direction gets the normal (0, 0, 0).
    std::int64_t build_indexed_mesh(std::vector<vector_t>& vertices, std::vector<std::vector<std::size_t>>& faces,
                                    std::vector<vector_t>& normals) const;
};

}  // namespace ulvane::scattering::csg
