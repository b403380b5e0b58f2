#pragma once

// Checks of solids against the region they should bound.
#include <functional>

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

}  // namespace csg_test
