/*
 * Turns indexed faces into a solid, resolving each index to a position and leaving the plane of
 * each face to the polygon constructor.
 */
#include "ulvane/scattering/csg/polyhedron_mesh.h"

#include <string>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::csg {

csg_t make_polyhedron_mesh(const std::vector<vector_t>& positions, const std::vector<std::vector<std::size_t>>& faces,
                           color_t color) {
    std::vector<polygon_t> polygons;
    polygons.reserve(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        std::vector<vertex_t> vertices;
        vertices.reserve(faces[f].size());
        for (std::size_t index : faces[f]) {
            // Checked before the position is read; one bad index abandons the whole solid.
            if (index >= positions.size()) {
                throw_ulvane_exc("face " + std::to_string(f) + " refers to vertex " + std::to_string(index) +
                                 ", but the polyhedron has " + std::to_string(positions.size()) + " vertices");
            }
            // No normal is set, so cutting these polygons later interpolates none.
            vertices.push_back({positions[index], {}, false});
        }
        polygons.emplace_back(std::move(vertices), color);
    }
    return csg_t(std::move(polygons));
}

}  // namespace ulvane::scattering::csg
