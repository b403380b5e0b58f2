#pragma once

// Checks of solids against the region they should bound.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/solids.h"

namespace csg_test {

using region_t = std::function<bool(const vector_t&)>;

inline bool in_box(const vector_t& p, vector_t lo, vector_t hi) {
    return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z;
}

// Every polygon's winding agrees with its plane, and just behind it lies the region,
// just in front of it not.
inline void expect_bounds(const csg_t& solid, const region_t& inside) {
    for (std::size_t i = 0; i < solid.polygons.size(); ++i) {
        const polygon_t& p = solid.polygons[i];
        vector_t centre{};
        vector_t area{};
        for (std::size_t k = 0; k < p.vertices.size(); ++k) {
            const vector_t& a = p.vertices[k].pos;
            const vector_t& b = p.vertices[(k + 1) % p.vertices.size()].pos;
            centre = {centre.x + a.x, centre.y + a.y, centre.z + a.z};
            area = {area.x + a.y * b.z - a.z * b.y, area.y + a.z * b.x - a.x * b.z, area.z + a.x * b.y - a.y * b.x};
        }
        const double n = static_cast<double>(p.vertices.size());
        centre = {centre.x / n, centre.y / n, centre.z / n};
        const vector_t& u = p.plane.normal;
        EXPECT_GT(u.x * area.x + u.y * area.y + u.z * area.z, 0.0) << "polygon " << i;
        const double d = 1e-6;
        EXPECT_TRUE(inside({centre.x - d * u.x, centre.y - d * u.y, centre.z - d * u.z})) << "polygon " << i;
        EXPECT_FALSE(inside({centre.x + d * u.x, centre.y + d * u.y, centre.z + d * u.z})) << "polygon " << i;
    }
}

// The edges of the solid's indexed mesh that are not run once each way, each edge first split at
// the vertices lying on it, since boolean results meet their neighbours in T-junctions. 0 for a
// closed surface. On an edge means within 2e-9 of it: more than the rounding of positions (to
// 1e-10 in the indexed mesh, and to the spacing of doubles up to 1e7 from the origin), less than
// the smallest feature of the solids tested.
inline std::size_t open_edges(const csg_t& solid) {
    constexpr double near = 2e-9;
    std::vector<vector_t> vertices, normals;
    std::vector<std::vector<std::size_t>> faces;
    solid.build_indexed_mesh(vertices, faces, normals);
    std::map<std::pair<std::size_t, std::size_t>, int> uses;
    for (const std::vector<std::size_t>& face : faces) {
        for (std::size_t k = 0; k < face.size(); ++k) {
            const std::size_t from = face[k], to = face[(k + 1) % face.size()];
            if (from == to) continue;
            const vector_t a = vertices[from], edge = vertices[to] - a;
            std::vector<std::pair<double, std::size_t>> on{{0.0, from}, {1.0, to}};
            for (std::size_t m = 0; m < vertices.size(); ++m) {
                const double t = dot(vertices[m] - a, edge) / dot(edge, edge);
                if (m != from && m != to && t > 0 && t < 1 && length(vertices[m] - a - t * edge) <= near)
                    on.push_back({t, m});
            }
            std::sort(on.begin(), on.end());
            for (std::size_t m = 0; m + 1 < on.size(); ++m) ++uses[{on[m].second, on[m + 1].second}];
        }
    }
    std::size_t open = 0;
    for (const auto& [edge, count] : uses) {
        const auto back = uses.find({edge.second, edge.first});
        if (count != 1 || back == uses.end() || back->second != 1) ++open;
    }
    return open;
}

}  // namespace csg_test
