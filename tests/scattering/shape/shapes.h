#pragma once

// Shape handles, their records and their meshes for the shape tests.
#include <string>

#include "scattering/ff/ff_nodes.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/shape/shape_registration.h"
#include "ulvane/scattering/shape/shape_t.h"

namespace shapes {

using namespace ff_nodes;
using ulvane::scattering::shape_t;

// The classes of the form-factor tests, then the shapes.
inline void register_shape_test_classes() {
    register_classes();
    ulvane::scattering::shape::register_shape_classes();
}

// The middle of the smallest box holding every vertex of the mesh.
inline ulvane::scattering::csg::vector_t middle(const ulvane::scattering::csg::csg_t& mesh) {
    ulvane::scattering::csg::vector_t lo{HUGE_VAL, HUGE_VAL, HUGE_VAL};
    ulvane::scattering::csg::vector_t hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const auto& polygon : mesh.polygons) {
        for (const auto& v : polygon.vertices) {
            lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
            hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
        }
    }
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
}

// exp(−i q·r).
inline complex phase(double qx, double qy, double qz, double x, double y, double z) {
    return std::exp(complex(0, -(qx * x + qy * y + qz * z)));
}

}  // namespace shapes
