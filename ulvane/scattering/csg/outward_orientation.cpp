// csg_t::orient_polygons_outward: orientation by edge connectivity and ray parity.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ulvane/scattering/csg/csg_t.h"

namespace ulvane::scattering::csg {

namespace {

// What the orientation needs of a polygon: its area vector (the sum of its fan
// triangles' cross products, twice its area along its normal, following its vertex
// order) and its centroid. A size of 0 marks a polygon without area, which is left out.
struct face_t {
    vector_t area;
    double size = 0.0;
    vector_t centroid;
};

face_t describe(const polygon_t& polygon) {
    const std::vector<vertex_t>& vs = polygon.vertices;
    face_t face;
    if (vs.size() < 3) return face;
    for (std::size_t k = 1; k + 1 < vs.size(); ++k)
        face.area = face.area + cross(vs[k].pos - vs[0].pos, vs[k + 1].pos - vs[0].pos);
    face.size = polygon.plane.has_direction() ? length(face.area) : 0.0;
    for (const vertex_t& v : vs) face.centroid = face.centroid + v.pos;
    face.centroid = face.centroid / static_cast<double>(vs.size());
    return face;
}

// The size of the mesh; a diagonal that is not a positive finite number means there is
// nothing to orient.
struct extent_t {
    double diagonal = 0.0;
    double largest = 0.0;  // largest absolute coordinate
};

extent_t measure(const std::vector<polygon_t>& polygons) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    vector_t lo{inf, inf, inf};
    vector_t hi{-inf, -inf, -inf};
    for (const polygon_t& p : polygons) {
        for (const vertex_t& v : p.vertices) {
            if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y) || !std::isfinite(v.pos.z)) return {inf, inf};
            lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z)};
            hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z)};
        }
    }
    const double largest = std::max({-lo.x, -lo.y, -lo.z, hi.x, hi.y, hi.z});
    return {length(hi - lo), largest};
}

// Numbers positions by the cell of a fine grid (2^-40 of the mesh's size) they fall in,
// so that copies of one point that differ by rounding share a number. Copies straddling
// a cell boundary get two numbers; that only splits a piece of surface in two, each of
// which is then oriented on its own.
class welder_t {
public:
    explicit welder_t(const extent_t& extent)
        : m_cell(std::max(std::ldexp(extent.diagonal, -40), std::ldexp(extent.largest, -50))) {}

    std::uint32_t number(const vector_t& p) {
        const key_t key{std::llround(p.x / m_cell), std::llround(p.y / m_cell), std::llround(p.z / m_cell)};
        return m_numbers.try_emplace(key, static_cast<std::uint32_t>(m_numbers.size())).first->second;
    }

private:
    struct key_t {
        long long x, y, z;
        bool operator==(const key_t&) const = default;
    };
    struct key_hash {
        std::size_t operator()(const key_t& k) const {
            std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<std::uint64_t>(k.y) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
            h ^= static_cast<std::uint64_t>(k.z) + 0x8CB92BA72F3D8DD7ull + (h << 6) + (h >> 2);
            return static_cast<std::size_t>(h);
        }
    };

    double m_cell;
    std::unordered_map<key_t, std::uint32_t, key_hash> m_numbers;
};

// Pieces of surface: polygons joined through edges that exactly two polygons share.
// `turned[i]` tells whether polygon i must be turned over to agree with the first
// polygon of its piece. Polygons without area belong to no piece.
struct pieces_t {
    std::vector<std::vector<std::size_t>> members;
    std::vector<char> turned;
};

pieces_t connect(const std::vector<polygon_t>& polygons, const std::vector<face_t>& faces, welder_t& welder) {
    struct edge_use {
        std::size_t polygon[2];
        bool forward[2];
        int count = 0;
    };
    std::unordered_map<std::uint64_t, edge_use> edges;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (faces[i].size == 0.0) continue;
        const std::vector<vertex_t>& vs = polygons[i].vertices;
        std::uint32_t previous = welder.number(vs.back().pos);
        for (const vertex_t& v : vs) {
            const std::uint32_t current = welder.number(v.pos);
            if (current != previous) {
                const bool forward = previous < current;
                const std::uint64_t key =
                    forward ? (std::uint64_t{previous} << 32 | current) : (std::uint64_t{current} << 32 | previous);
                edge_use& use = edges[key];
                if (use.count < 2) {
                    use.polygon[use.count] = i;
                    use.forward[use.count] = forward;
                }
                ++use.count;
            }
            previous = current;
        }
    }

    // Links as a compressed adjacency list: neighbour and whether the two run the
    // shared edge the same way, which means one of them must be turned.
    std::vector<std::size_t> start(polygons.size() + 1, 0);
    for (const auto& [key, use] : edges) {
        if (use.count != 2 || use.polygon[0] == use.polygon[1]) continue;
        ++start[use.polygon[0] + 1];
        ++start[use.polygon[1] + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::pair<std::size_t, bool>> links(start.back());
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (const auto& [key, use] : edges) {
        if (use.count != 2 || use.polygon[0] == use.polygon[1]) continue;
        const bool same_way = use.forward[0] == use.forward[1];
        links[fill[use.polygon[0]]++] = {use.polygon[1], same_way};
        links[fill[use.polygon[1]]++] = {use.polygon[0], same_way};
    }

    pieces_t pieces;
    pieces.turned.assign(polygons.size(), 0);
    std::vector<char> seen(polygons.size(), 0);
    std::vector<std::size_t> pending;
    for (std::size_t seed = 0; seed < polygons.size(); ++seed) {
        if (seen[seed] || faces[seed].size == 0.0) continue;
        std::vector<std::size_t>& piece = pieces.members.emplace_back();
        seen[seed] = 1;
        pending.push_back(seed);
        while (!pending.empty()) {
            const std::size_t i = pending.back();
            pending.pop_back();
            piece.push_back(i);
            for (std::size_t l = start[i]; l < start[i + 1]; ++l) {
                const auto [j, same_way] = links[l];
                if (seen[j]) continue;
                seen[j] = 1;
                pieces.turned[j] = static_cast<char>(pieces.turned[i] ^ same_way);
                pending.push_back(j);
            }
        }
    }
    return pieces;
}

enum class crossing { none, through, unsure };

// Whether the ray origin + t·direction, t > 0, passes through the (convex) polygon. A ray
// within tol of the polygon's boundary, or starting on it, is unsure.
crossing cross_polygon(const polygon_t& polygon, const face_t& face, const vector_t& origin, const vector_t& direction,
                       double tol) {
    const vector_t& n = face.area;
    const double along = dot(n, direction);
    const double distance = dot(n, polygon.vertices[0].pos - origin);
    if (std::abs(along) <= 1e-12 * face.size)
        return std::abs(distance) <= tol * face.size ? crossing::unsure : crossing::none;
    const double t = distance / along;
    if (t < -tol) return crossing::none;
    const vector_t hit = origin + t * direction;
    double inside = std::numeric_limits<double>::infinity();
    const std::vector<vertex_t>& vs = polygon.vertices;
    for (std::size_t k = 0; k < vs.size(); ++k) {
        const vector_t& a = vs[k].pos;
        const vector_t edge = vs[(k + 1) % vs.size()].pos - a;
        const double edge_length = length(edge);
        if (edge_length == 0.0) continue;
        inside = std::min(inside, dot(cross(n, edge), hit - a) / (face.size * edge_length));
    }
    if (inside < -tol) return crossing::none;
    if (inside <= tol || t <= tol) return crossing::unsure;
    return crossing::through;
}

// Skew directions, so that rays from face centres of axis-aligned or symmetric meshes
// do not run along edges.
constexpr std::array<vector_t, 6> skew{{{0.3102, 0.5734, 0.7582},
                                        {-0.6321, 0.2904, 0.7185},
                                        {0.8127, -0.4456, 0.3756},
                                        {-0.2253, -0.8611, 0.4557},
                                        {0.5519, 0.6917, -0.4658},
                                        {-0.7316, -0.3381, -0.5919}}};

// Whether the front of polygon `index` lies inside the surface: a ray from its centre
// leaving through its front crosses the surface an odd number of times. Unknown when
// every ray tried is unsure.
std::optional<bool> faces_inward(const std::vector<polygon_t>& polygons, const std::vector<face_t>& faces,
                                 std::size_t index, double tol) {
    const face_t& face = faces[index];
    const vector_t normal = face.area / face.size;
    for (const vector_t& tilt : skew) {
        const vector_t d = normal + 0.5 * tilt;  // leaves through the front: direction·normal >= 1/3
        const vector_t direction = d / length(d);
        bool odd = false;
        bool sure = true;
        for (std::size_t i = 0; i < polygons.size() && sure; ++i) {
            if (i == index || faces[i].size == 0.0) continue;
            const crossing c = cross_polygon(polygons[i], faces[i], face.centroid, direction, tol);
            if (c == crossing::unsure) sure = false;
            if (c == crossing::through) odd = !odd;
        }
        if (sure) return odd;
    }
    return std::nullopt;
}

// Rays are tried from the largest polygons of a piece first, and from a few at most.
constexpr std::size_t tried_polygons = 4;

}  // namespace

void csg_t::orient_polygons_outward() {
    if (polygons.empty()) return;
    const extent_t extent = measure(polygons);
    if (!(extent.diagonal > 0.0) || !std::isfinite(extent.diagonal)) return;
    const double tol = 1e-9 * extent.diagonal;

    std::vector<face_t> faces;
    faces.reserve(polygons.size());
    for (const polygon_t& p : polygons) faces.push_back(describe(p));
    welder_t welder(extent);
    pieces_t pieces = connect(polygons, faces, welder);

    // Every piece is judged on the polygons as given; the turns come after.
    std::vector<char> turn(polygons.size(), 0);
    for (std::vector<std::size_t>& piece : pieces.members) {
        const std::size_t tries = std::min(tried_polygons, piece.size());
        std::partial_sort(piece.begin(), piece.begin() + tries, piece.end(),
                          [&faces](std::size_t a, std::size_t b) { return faces[a].size > faces[b].size; });
        for (std::size_t t = 0; t < tries; ++t) {
            const std::optional<bool> inward = faces_inward(polygons, faces, piece[t], tol);
            if (!inward) continue;
            const char turn_all = *inward != static_cast<bool>(pieces.turned[piece[t]]);
            for (std::size_t i : piece) turn[i] = pieces.turned[i] ^ turn_all;
            break;
        }
    }
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (turn[i]) polygons[i].flip();
    }
}

}  // namespace ulvane::scattering::csg
