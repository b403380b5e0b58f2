#include "ulvane/scattering/csg/csg_t.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/csg/boolean_operand_t.h"
#include "ulvane/scattering/csg/bounding_box_t.h"

namespace ulvane::scattering::csg {

namespace {

// The sign of the volume the surface encloses: 0 where its mean thickness, twice the volume
// over the area, does not exceed the distance within which points count as coplanar (a flat
// polygon, a flat box, polygons without area), negative for a surface facing into the region
// it bounds, whose solid is the complement of that region. The volume is taken about the
// vertices' centroid, where it is 0 for any flat surface, open or closed.
int volume_sign(const std::vector<polygon_t>& polygons) {
    vector_t centroid;
    double count = 0.0;
    for (const polygon_t& p : polygons)
        for (const vertex_t& v : p.vertices) centroid = centroid + v.pos, count += 1.0;
    if (count == 0.0) return 0;
    centroid = centroid / count;
    double six_volume = 0.0, twice_area = 0.0;
    for (const polygon_t& p : polygons) {
        if (p.vertices.size() < 3) continue;
        vector_t twice_vector_area;
        const vector_t a = p.vertices[0].pos - centroid;
        for (std::size_t k = 1; k + 1 < p.vertices.size(); ++k) {
            const vector_t b = p.vertices[k].pos - centroid, c = p.vertices[k + 1].pos - centroid;
            six_volume += dot(a, cross(b, c));
            twice_vector_area = twice_vector_area + cross(b - a, c - a);
        }
        twice_area += length(twice_vector_area);
    }
    if (!(std::fabs(six_volume) / 3.0 > EPSILON * twice_area / 2.0)) return 0;
    return six_volume > 0.0 ? 1 : -1;
}

// Vertex keys print each coordinate, shifted so that -0 and 0 print alike, with 10
// decimals; the same text is read back as the merged coordinate.
constexpr double key_offset = 1.23456789;

// Appends the key text of one coordinate and returns the coordinate it stands for.
double append_key(std::string& key, double coordinate) {
    char text[400];  // the longest fixed-point double with 10 decimals has 321 characters
    const auto printed = std::to_chars(text, text + sizeof text, coordinate + key_offset, std::chars_format::fixed, 10);
    key.append(text, printed.ptr);
    double value = 0.0;
    std::from_chars(text, printed.ptr, value);
    return value - key_offset;
}

// Twice the vector area of the face: the sum of the cross products of its fan triangles.
vector_t vector_area(const std::vector<vector_t>& vertices, const std::vector<std::size_t>& face) {
    vector_t sum;
    const vector_t& p0 = vertices[face[0]];
    for (std::size_t k = 2; k < face.size(); ++k) sum = sum + cross(vertices[face[k - 1]] - p0, vertices[face[k]] - p0);
    return sum;
}

// Makes a the union of both solids: each loses what lies inside the other, and b's surface
// parts move into a. The second inversion pair also drops b's pieces that lie on a's surface
// facing the same way, so shared faces are kept once.
void join(boolean_operand_t& a, boolean_operand_t& b) {
    a.clip_to(b);
    b.clip_to(a);
    b.invert();
    b.clip_to(a);
    b.invert();
    a.add(b.take_polygons());
}

void union_steps(boolean_operand_t& a, boolean_operand_t& b) { join(a, b); }

// This minus other is the complement of the union of this one's complement and other.
void difference_steps(boolean_operand_t& a, boolean_operand_t& b) {
    a.invert();
    join(a, b);
    a.invert();
}

void intersection_steps(boolean_operand_t& a, boolean_operand_t& b) {
    a.invert();
    b.clip_to(a);
    b.invert();
    a.clip_to(b);
    b.clip_to(a);
    a.add(b.take_polygons());
    a.invert();
}

// A boolean operation: whether a point lies in the result, given whether it lies in each
// operand, and the partition-tree steps that make the result's surface.
struct operation_t {
    bool (*holds)(bool in_first, bool in_second);
    void (*steps)(boolean_operand_t& a, boolean_operand_t& b);
};

constexpr operation_t union_operation{[](bool a, bool b) { return a || b; }, union_steps};
constexpr operation_t difference_operation{[](bool a, bool b) { return a && !b; }, difference_steps};
constexpr operation_t intersection_operation{[](bool a, bool b) { return a && b; }, intersection_steps};

// How far beyond the other operand's box a polygon still counts as near it, relative to the
// larger box: far above the spacing of doubles and the coplanar distance EPSILON, which the
// constant part covers for small solids.
constexpr double near_margin = 1e-6;

// The result when the other operand encloses no volume, so that it holds either every point or
// none: `outside` and `inside` tell whether the points outside and inside `solid` lie in it.
csg_t by_membership(bool outside, bool inside, const csg_t& solid) {
    if (outside == inside) return inside ? csg_t::whole_space() : csg_t();
    return inside ? solid : solid.inverse();
}

csg_t combine(const csg_t& first, const csg_t& second, const operation_t& operation) {
    const int first_sign = volume_sign(first.polygons);
    const int second_sign = volume_sign(second.polygons);
    if (first_sign == 0) {
        const bool everywhere = first.is_whole_space();
        return by_membership(operation.holds(everywhere, false), operation.holds(everywhere, true), second);
    }
    if (second_sign == 0) {
        const bool everywhere = second.is_whole_space();
        return by_membership(operation.holds(false, everywhere), operation.holds(true, everywhere), first);
    }
    bounding_box_t first_box, second_box;
    first_box.add(first.polygons);
    second_box.add(second.polygons);
    const double margin = near_margin * std::max(first_box.diagonal(), second_box.diagonal()) + 1e3 * EPSILON;
    boolean_operand_t a(first.polygons, second_box.widened(margin), first_sign < 0);
    boolean_operand_t b(second.polygons, first_box.widened(margin), second_sign < 0);
    operation.steps(a, b);
    std::vector<polygon_t> result = a.take_polygons();
    // Clipped away to nothing, a result that holds the points far away is all of space.
    if (operation.holds(first_sign < 0, second_sign < 0) && volume_sign(result) == 0) return csg_t::whole_space();
    return csg_t(std::move(result));
}

// The operation, on copies of both operands moved by minus the reference point of their joint
// bounding box where they lie far from the origin for their size, and its result moved back:
// cut points and planes are then computed on coordinates of the solids' own size, so that a
// translation does not change the result.
csg_t combine_in_own_coordinates(const csg_t& first, const csg_t& second, const operation_t& operation) {
    bounding_box_t box;
    box.add(first.polygons);
    box.add(second.polygons);
    const std::optional<vector_t> about = reference_point(box);
    if (!about) return combine(first, second, operation);
    csg_t a = first;
    csg_t b = second;
    a.translate(-about->x, -about->y, -about->z);
    b.translate(-about->x, -about->y, -about->z);
    csg_t result = combine(a, b, operation);
    result.translate(about->x, about->y, about->z);
    return result;
}

}  // namespace

csg_t::csg_t(std::vector<polygon_t> polygons) : polygons(std::move(polygons)) {}

csg_t csg_t::whole_space() {
    csg_t space;
    space.m_whole_space = true;
    return space;
}

csg_t csg_t::unite(const csg_t& other) const { return combine_in_own_coordinates(*this, other, union_operation); }

csg_t csg_t::subtract(const csg_t& other) const {
    return combine_in_own_coordinates(*this, other, difference_operation);
}

csg_t csg_t::intersect(const csg_t& other) const {
    return combine_in_own_coordinates(*this, other, intersection_operation);
}

csg_t csg_t::inverse() const {
    if (volume_sign(polygons) == 0) return is_whole_space() ? csg_t() : whole_space();
    csg_t complement(polygons);
    for (polygon_t& p : complement.polygons) p.flip();
    return complement;
}

void csg_t::translate(double dx, double dy, double dz) {
    const vector_t shift{dx, dy, dz};
    for (polygon_t& p : polygons) {
        for (vertex_t& v : p.vertices) v.pos = v.pos + shift;
        p.update_plane();
    }
}

std::int64_t csg_t::build_indexed_mesh(std::vector<vector_t>& vertices, std::vector<std::vector<std::size_t>>& faces,
                                       std::vector<vector_t>& normals) const {
    if (is_whole_space())
        throw_ulvane_exc(
            "indexed mesh: the solid is all of space (the complement of an empty solid), which has no "
            "surface");
    vertices.clear();
    faces.clear();
    normals.clear();
    faces.reserve(polygons.size());
    normals.reserve(polygons.size());
    std::unordered_map<std::string, std::size_t> index;
    std::string key;
    std::int64_t references = 0;
    for (const polygon_t& p : polygons) {
        std::vector<std::size_t> face;
        face.reserve(p.vertices.size());
        for (const vertex_t& v : p.vertices) {
            key.clear();
            vector_t merged;
            merged.x = append_key(key, v.pos.x);
            key += ',';
            merged.y = append_key(key, v.pos.y);
            key += ',';
            merged.z = append_key(key, v.pos.z);
            const auto [entry, added] = index.try_emplace(key, vertices.size());
            if (added) vertices.push_back(merged);
            face.push_back(entry->second);
            ++references;
        }
        // The merged vertices no longer lie exactly in the polygon's plane; a normal taken
        // from them keeps the face consistent with the vertices stored for it.
        const vector_t normal = p.plane.has_direction() ? vector_area(vertices, face) : vector_t{};
        const double len = length(normal);
        normals.push_back(len > 0.0 ? normal / len : vector_t{});
        faces.push_back(std::move(face));
    }
    return references;
}

}  // namespace ulvane::scattering::csg
