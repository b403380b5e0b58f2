#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ulvane/scattering/csg/polygon_t.h"
#include "ulvane/scattering/csg/vector_t.h"

namespace ulvane::scattering::csg {

// A solid given by its closed surface, as polygons whose planes face out of it. No
// polygons is the empty solid, or all of space when made by `whole_space`.
struct csg_t {
    std::vector<polygon_t> polygons;

    csg_t() = default;
    explicit csg_t(std::vector<polygon_t> polygons);

    // All of space, the complement of the empty solid. It has no surface: the boolean
    // operations take it in, the indexed mesh refuses it.
    static csg_t whole_space();
    bool is_whole_space() const { return m_whole_space && polygons.empty(); }

    // The boolean operations leave both operands unchanged. Their results face the way
    // the partition trees leave them, which is outward for outward operands; polygons
    // keep their colours. Operands far from the origin for their size are combined in
    // coordinates relative to a point near them, so that moving both moves the result and
    // changes nothing else. An operand that encloses no volume (no polygons, polygons
    // without area, or a flat surface: thinner than EPSILON) is the empty solid, or the
    // whole space if it is that: the result is then the other operand, its complement, the
    // empty solid or the whole space, as the operation has it.
    csg_t unite(const csg_t& other) const;
    csg_t subtract(const csg_t& other) const;
    csg_t intersect(const csg_t& other) const;

    // The complement: every polygon turned over, so that the surface faces into the solid
    // it leaves out. The complement of a solid that encloses no volume is the whole space,
    // and that of the whole space the empty solid.
    csg_t inverse() const;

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
    // references. A polygon whose plane has no direction gets the normal (0, 0, 0). The
    // whole space has no surface to index: throws ulvane_exc.
    std::int64_t build_indexed_mesh(std::vector<vector_t>& vertices, std::vector<std::vector<std::size_t>>& faces,
                                    std::vector<vector_t>& normals) const;

private:
    bool m_whole_space = false;
};

}  // namespace ulvane::scattering::csg
