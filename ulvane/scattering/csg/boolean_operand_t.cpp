#include "ulvane/scattering/csg/boolean_operand_t.h"

#include <limits>
#include <utility>

#include "ulvane/scattering/csg/plane_t.h"

namespace ulvane::scattering::csg {

namespace {

// The parts of the polygons inside the box, cut at its six walls. A piece keeps the plane of
// its polygon: a thin piece's own vertices would give its plane less exactly.
std::vector<polygon_t> cut_to(const std::vector<polygon_t>& polygons, const bounding_box_t& box) {
    const plane_t walls[] = {{{1, 0, 0}, box.lo.x},   {{-1, 0, 0}, -box.hi.x}, {{0, 1, 0}, box.lo.y},
                             {{0, -1, 0}, -box.hi.y}, {{0, 0, 1}, box.lo.z},   {{0, 0, -1}, -box.hi.z}};
    std::vector<polygon_t> result;
    std::vector<polygon_t> pieces;
    std::vector<polygon_t> inside;
    std::vector<polygon_t> outside;
    for (const polygon_t& polygon : polygons) {
        pieces.assign(1, polygon);
        for (const plane_t& wall : walls) {
            inside.clear();
            for (polygon_t& p : pieces) wall.split_polygon(std::move(p), inside, inside, inside, outside);
            std::swap(pieces, inside);
        }
        for (polygon_t& p : pieces) {
            p.plane = polygon.plane;
            result.push_back(std::move(p));
        }
        outside.clear();
    }
    return result;
}

// The surface polygons whose boxes meet the box.
std::vector<polygon_t> meeting(const std::vector<polygon_t>& polygons, const std::vector<std::size_t>& surface,
                               const std::vector<bounding_box_t>& boxes, const bounding_box_t& box) {
    std::vector<polygon_t> result;
    for (std::size_t i : surface)
        if (boxes[i].overlaps(box)) result.push_back(polygons[i]);
    return result;
}

// The box widened to take in the surface polygon nearest to it.
bounding_box_t take_in_nearest(const std::vector<std::size_t>& surface, const std::vector<bounding_box_t>& boxes,
                               bounding_box_t box) {
    double nearest = std::numeric_limits<double>::infinity();
    std::size_t index = surface.front();
    for (std::size_t i : surface) {
        const double d = box.distance(boxes[i]);
        if (d < nearest) nearest = d, index = i;
    }
    box.add(boxes[index]);
    return box;
}

}  // namespace

boolean_operand_t::boolean_operand_t(const std::vector<polygon_t>& polygons, const bounding_box_t& reach,
                                     bool unbounded)
    : m_holds_far(unbounded) {
    // Polygons without a plane direction bound nothing; the others are the surface.
    std::vector<std::size_t> surface;
    std::vector<bounding_box_t> boxes(polygons.size());
    bounding_box_t own;
    m_beyond.reserve(polygons.size());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        boxes[i].add(polygons[i]);
        own.add(boxes[i]);
        if (!polygons[i].plane.has_direction()) continue;
        surface.push_back(i);
        (boxes[i].overlaps(reach) ? m_near : m_beyond).push_back(polygons[i]);
    }
    // The other operand's polygons lie in its box; without an overlap with this one's (the
    // widening of `reach` included), they are all beyond it and need no tree.
    if (surface.empty() || !own.overlaps(reach)) return;
    std::vector<polygon_t> pieces = cut_to(m_near, reach);
    if (pieces.empty()) {
        const bounding_box_t wider = take_in_nearest(surface, boxes, reach);
        pieces = cut_to(meeting(polygons, surface, boxes, wider), wider);
    }
    m_tree.build(std::move(pieces));
}

void boolean_operand_t::invert() {
    for (polygon_t& p : m_near) p.flip();
    for (polygon_t& p : m_beyond) p.flip();
    m_tree.invert();
    m_holds_far = !m_holds_far;
}

void boolean_operand_t::clip_to(const boolean_operand_t& other) {
    m_near = other.m_tree.clip_polygons(std::move(m_near));
    if (other.m_holds_far) m_beyond.clear();
}

void boolean_operand_t::add(std::vector<polygon_t> polygons) {
    m_near.insert(m_near.end(), std::make_move_iterator(polygons.begin()), std::make_move_iterator(polygons.end()));
}

std::vector<polygon_t> boolean_operand_t::take_polygons() {
    std::vector<polygon_t> result = std::move(m_beyond);
    result.insert(result.end(), std::make_move_iterator(m_near.begin()), std::make_move_iterator(m_near.end()));
    m_near.clear();
    return result;
}

}  // namespace ulvane::scattering::csg
