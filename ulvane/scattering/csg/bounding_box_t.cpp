#include "ulvane/scattering/csg/bounding_box_t.h"

#include <algorithm>
#include <cmath>

#include "ulvane/scattering/csg/polygon_t.h"

namespace ulvane::scattering::csg {

namespace {

// The centre of [lo, hi] where it lies more than twice the width from the origin, else 0. NaN
// (an empty or non-finite box) fails the comparison.
double reference_coordinate(double lo, double hi) {
    const double centre = lo / 2 + hi / 2;
    return std::abs(centre) > 2 * (hi - lo) ? centre : 0.0;
}

}  // namespace

void bounding_box_t::add(const vector_t& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

void bounding_box_t::add(const std::vector<polygon_t>& polygons) {
    for (const polygon_t& p : polygons)
        for (const vertex_t& v : p.vertices) add(v.pos);
}

std::optional<vector_t> reference_point(const bounding_box_t& box) {
    const vector_t point{reference_coordinate(box.lo.x, box.hi.x), reference_coordinate(box.lo.y, box.hi.y),
                         reference_coordinate(box.lo.z, box.hi.z)};
    if (point.x == 0.0 && point.y == 0.0 && point.z == 0.0) return std::nullopt;
    return point;
}

}  // namespace ulvane::scattering::csg
