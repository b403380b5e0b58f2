#include "ulvane/scattering/csg/bounding_box_t.h"

#include <algorithm>

#include "ulvane/scattering/csg/polygon_t.h"

namespace ulvane::scattering::csg {

namespace {

// The gap between the intervals [a0, a1] and [b0, b1]; 0 where they overlap.
double gap(double a0, double a1, double b0, double b1) { return std::max({b0 - a1, a0 - b1, 0.0}); }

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

}  // namespace ulvane::scattering::csg
