/*
 * Copies and serializes vertices by treating a vertex as its three coordinate parameters.
 */
#include "ulvane/scattering/geometry/vertex_members.h"

namespace ulvane::scattering {

std::vector<vertex_t> share_vertices(const std::vector<vertex_t>& vertices) {
    std::vector<vertex_t> shared;
    shared.reserve(vertices.size());
    // Goes through share_vertex for each element and keeps the order, since face lists refer to
    // vertices by index.
    for (const vertex_t& v : vertices) shared.push_back(share_vertex(v));
    return shared;
}

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_vertex_t(output_archive_t& ar, const scattering::vertex_t& vertex) {
    for (const parameter_t* coordinate : {&vertex.x, &vertex.y, &vertex.z}) save_parameter_t(ar, *coordinate);
}

// Reads x, y, z in the order save_vertex_t writes them; the two must change together. The
// coordinates are loaded in place, so a throw at y leaves x already replaced.
void load_vertex_t(input_archive_t& ar, scattering::vertex_t& vertex) {
    for (parameter_t* coordinate : {&vertex.x, &vertex.y, &vertex.z}) load_parameter_t(ar, *coordinate);
}

}  // namespace ulvane::core::serialization
