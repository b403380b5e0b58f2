#pragma once

#include <cstddef>
#include <vector>

#include "ulvane/scattering/csg/color_t.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/csg/vector_t.h"

namespace ulvane::scattering::csg {

// The solid of one polygon per face, in face order, each face's vertices taken from
// positions in the order of its indices and without normals; the windings are kept as
// given. Throws ulvane_exc naming the face and the index when an index is not below the
// number of positions, and "wrong number of vertices, expected >=3" for a face of fewer
// than three indices.
csg_t make_polyhedron_mesh(const std::vector<vector_t>& positions, const std::vector<std::vector<std::size_t>>& faces,
                           color_t color);

}  // namespace ulvane::scattering::csg
