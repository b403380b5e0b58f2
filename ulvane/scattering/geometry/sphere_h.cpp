#include "ulvane/scattering/geometry/sphere_h.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "ulvane/scattering/csg/color_t.h"
#include "ulvane/scattering/geometry/geometry_settings.h"
#include "ulvane/scattering/geometry/tessellation_limit.h"

namespace ulvane::scattering::geometry {

void append_sphere_vertex(std::vector<csg::vertex_t>& vertices, double azimuth, double polar, double radius,
                          const csg::vector_t& centre) {
    const csg::vector_t u{std::cos(azimuth) * std::sin(polar), std::cos(polar), std::sin(azimuth) * std::sin(polar)};
    vertices.push_back({centre + radius * u, u, true});
}

namespace {

// The polar angle at which the great circle through two points at polar angle `polar`, an
// azimuth step apart (`half_step_cos` the cosine of half that step), crosses the azimuth
// midway between them.
double chord_polar(double polar, double half_step_cos) {
    return std::atan2(half_step_cos * std::sin(polar), std::cos(polar));
}

// The polar angle of the centre of the band cell between polar angles j·f and (j + 1)·f.
// Seen from the sphere's centre, the four triangles about a centre on the sphere face outward
// exactly when it lies inside the great circles through the cell's edges. The midway angle
// does, unless the cell is far wider than tall (stacks above about 0.64·slices²), where the
// chords of its upper and lower edges sag past it; the cell's corners then lie in one plane,
// and the centre goes to the direction of their mean, which lies inside.
double cell_centre_polar(int j, double f, double g) {
    const double middle = (j + 0.5) * f;
    const double half_step_cos = std::cos(g / 2);
    if (chord_polar(j * f, half_step_cos) < middle && middle < chord_polar((j + 1) * f, half_step_cos)) return middle;
    return chord_polar(middle, half_step_cos);
}

}  // namespace

template <class G>
sphere_h<G>::sphere_h(core::parameter_t radius, int slices, int stacks, vertex_t position, std::string color)
    : m_radius(std::move(radius)),
      m_slices(make_count_setting("Number of slices", slices)),
      m_stacks(make_count_setting("Number of stacks", stacks)),
      m_position(std::move(position)),
      m_color(make_color_setting(std::move(color))) {}

template <class G>
sphere_h<G>::~sphere_h() = default;

template <class G>
sphere_h<G>* sphere_h<G>::clone() const {
    return new sphere_h(*this);
}

template <class G>
csg::csg_t sphere_h<G>::build_mesh() const {
    const int n = m_slices.get_int_value();
    const int m = m_stacks.get_int_value();
    const double r = core::operand_value(m_radius);
    const csg::vector_t c{core::operand_value(m_position.x), core::operand_value(m_position.y),
                          core::operand_value(m_position.z)};
    if (n <= 0) return {};
    // Two cap triangles a slice, and four triangles a slice in each of the m - 2 bands.
    const std::uint64_t per_slice = m > 2 ? 4 * static_cast<std::uint64_t>(m) - 6 : 2;
    check_tessellation("sphere", {{"Number of slices", n}, {"Number of stacks", m}}, per_slice, n);
    const csg::color_t color = csg::parse_color(m_color.get_string_value());

    const double g = 6.283185307179586 / n;
    const double f = 3.141592653589793 / m;
    std::vector<csg::polygon_t> polygons;
    polygons.reserve(static_cast<std::size_t>(per_slice * static_cast<std::uint64_t>(n)));
    // Each corner is (azimuth, polar angle); the last slice ends at azimuth n·g = 2π.
    using corner = std::pair<double, double>;
    auto at = [g, f](int i, int j) { return corner{i * g, j * f}; };
    auto triangle = [&](corner a, corner b, corner d) {
        std::vector<csg::vertex_t> vertices;
        vertices.reserve(3);
        for (const corner& k : {a, b, d}) append_sphere_vertex(vertices, k.first, k.second, r, c);
        polygons.emplace_back(std::move(vertices), color);
    };
    for (int i = 0; i < n; ++i) triangle(at(i, 0), at(i + 1, 1), at(i, 1));
    for (int i = 0; i < n; ++i) triangle(at(i, m - 1), at(i + 1, m - 1), at(i, m));
    for (int j = 1; j <= m - 2; ++j) {
        const double centre_polar = cell_centre_polar(j, f, g);
        for (int i = 0; i < n; ++i) {
            const corner centre{(i + 0.5) * g, centre_polar};
            triangle(centre, at(i + 1, j + 1), at(i, j + 1));
            triangle(centre, at(i, j), at(i + 1, j));
            triangle(centre, at(i, j + 1), at(i, j));
            triangle(centre, at(i + 1, j), at(i + 1, j + 1));
        }
    }
    return csg::csg_t(std::move(polygons));
}

template class sphere_h<geometry_t>;

}  // namespace ulvane::scattering::geometry
