#include "ulvane/scattering/csg/bounding_box_t.h"

#include <algorithm>
#include <cmath>

#include "ulvane/scattering/csg/polygon_t.h"

namespace ulvane::scattering::csg {

namespace {

// The gap between the intervals [a0, a1] and [b0, b1]; 0 where they overlap.
double gap(double a0, double a1, double b0, double b1) { return std::max({b0 - a1, a0 - b1, 0.0}); }

// The centre of [lo, hi] where it lies more than twice the width from the origin, else 0. NaN
// (an empty or non-finite box) fails the comparison.
double reference_coordinate(double lo, double hi) {
    const double centre = lo / 2 + hi / 2;
    return std::abs(centre) > 2 * (hi - lo) ? centre : 0.0;
}

}  // namespace

bool bounding_box_t::overlaps(const bounding_box_t& other) const {
    return lo.x <= other.hi.x && other.lo.x <= hi.x && lo.y <= other.hi.y && other.lo.y <= hi.y && lo.z <= other.hi.z &&
           other.lo.z <= hi.z;
}

void bounding_box_t::add(const vector_t& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

void bounding_box_t::add(const polygon_t& polygon) {
    for (const vertex_t& v : polygon.vertices) add(v.pos);
}

void bounding_box_t::add(const std::vector<polygon_t>& polygons) {
    for (const polygon_t& p : polygons) add(p);
}

void bounding_box_t::add(const bounding_box_t& other) {
    if (other.empty()) return;
    add(other.lo);
    add(other.hi);
}

bounding_box_t bounding_box_t::widened(double margin) const {
    const vector_t m{margin, margin, margin};
    return {lo - m, hi + m};
}

double bounding_box_t::distance(const bounding_box_t& other) const {
    return length({gap(lo.x, hi.x, other.lo.x, other.hi.x), gap(lo.y, hi.y, other.lo.y, other.hi.y),
                   gap(lo.z, hi.z, other.lo.z, other.hi.z)});
}

std::optional<vector_t> reference_point(const bounding_box_t& box) {
    const vector_t point{reference_coordinate(box.lo.x, box.hi.x), reference_coordinate(box.lo.y, box.hi.y),
                         reference_coordinate(box.lo.z, box.hi.z)};
    if (point.x == 0.0 && point.y == 0.0 && point.z == 0.0) return std::nullopt;
    return point;
}

}  // namespace ulvane::scattering::csg
