#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "ulvane/scattering/csg/csg_fwd.h"
#include "ulvane/scattering/csg/vector_t.h"

namespace ulvane::scattering::csg {

// The smallest axis-aligned box holding a set of points; empty (lo above hi) until a point is
// added. Infinite coordinates make it infinite; NaN ones are passed over.
struct bounding_box_t {
    vector_t lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                std::numeric_limits<double>::infinity()};
    vector_t hi{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity()};

    bool empty() const { return !(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z); }

    // Whether the boxes share a point; closed boxes, so touching ones overlap.
    bool overlaps(const bounding_box_t& other) const;

    void add(const vector_t& p);
    // Adds every vertex position of the polygon, or of the polygons.
    void add(const polygon_t& polygon);
    void add(const std::vector<polygon_t>& polygons);
    void add(const bounding_box_t& other);

    // The box grown by `margin` on every side.
    bounding_box_t widened(double margin) const;

    // The length of the diagonal; 0 for an empty box.
    double diagonal() const { return empty() ? 0.0 : length(hi - lo); }

    // The distance between the closest points of the boxes; 0 where they overlap.
    double distance(const bounding_box_t& other) const;
};

// The point about which to take the coordinates of what the box holds, where that gains
// precision: per axis, the box's centre where it lies more than twice the box's width from the
// origin, else 0. A coordinate and such a centre lie within a factor 2 of each other, so their
// difference is exact, and moving there and back changes no coordinate. Nullopt where every
// axis gives 0 (the box lies near the origin, is empty or is not finite): the coordinates are
// then best taken as they are.
std::optional<vector_t> reference_point(const bounding_box_t& box);

}  // namespace ulvane::scattering::csg
