/*
 * Builds a closed cylinder mesh from the parameter values current at the call. Points and normals
 * are worked out about the local z axis and pass through the placement as each vertex is made. The
 * loop then adds one wedge per slice, a bottom triangle, a side quadrilateral and a top triangle,
 * whose shared rim points come from the same angles.
 */
#include "ulvane/scattering/geometry/cylinder_h.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "ulvane/scattering/csg/color_t.h"
#include "ulvane/scattering/geometry/geometry_settings.h"
#include "ulvane/scattering/geometry/placement_t.h"
#include "ulvane/scattering/geometry/tessellation_limit.h"

namespace ulvane::scattering::geometry {

template <class G>
cylinder_h<G>::cylinder_h(core::parameter_t radius, core::parameter_t height, vertex_t position,
                          core::parameter_t alpha, core::parameter_t beta, core::parameter_t gamma, int slices,
                          std::string color)
    : m_radius(std::move(radius)),
      m_height(std::move(height)),
      m_position(std::move(position)),
      m_alpha(std::move(alpha)),
      m_beta(std::move(beta)),
      m_gamma(std::move(gamma)),
      m_slices(make_count_setting("Number of slices", slices)),
      m_color(make_color_setting(std::move(color))) {}

template <class G>
cylinder_h<G>::~cylinder_h() = default;

template <class G>
cylinder_h<G>* cylinder_h<G>::clone() const {
    return new cylinder_h(*this);
}

template <class G>
csg::csg_t cylinder_h<G>::build_mesh() const {
    const int n = m_slices.get_int_value();
    const double r = core::operand_value(m_radius);
    const double h = core::operand_value(m_height);
    const placement_t placement = make_placement(m_position, m_alpha, m_beta, m_gamma);
    // A count of zero or less gives an empty solid and never reaches the division by n below.
    if (n <= 0) return {};
    check_tessellation("cylinder", {{"Number of slices", n}}, 3, n);
    const csg::color_t color = csg::parse_color(m_color.get_string_value());

    // The solid is centred on the local origin: h = 10 puts the bottom at z = -5 and, one ray
    // further, the top at z = 5.
    const csg::vector_t bottom_centre{0.0, 0.0, -h / 2};
    const csg::vector_t ray{0.0, 0.0, h};
    const csg::vertex_t bottom{placement.place_point(bottom_centre), placement.place_direction({0.0, 0.0, -1.0}), true};
    const csg::vertex_t top{placement.place_point(bottom_centre + ray), placement.place_direction({0.0, 0.0, 1.0}),
                            true};
    // The vertex on the rim of the bottom (stack 0) or top (stack 1) at angle t; its normal
    // blends the axis (blend ±1, the caps) and the radial direction (blend 0, the side).
    auto point = [&](int stack, double t, double blend) {
        const csg::vector_t out{std::cos(t), std::sin(t), 0.0};
        // With blend -1 the radial weight is 0 and the normal is (0, 0, -1); with blend 0 only the
        // radial direction is left. The rim therefore has separate vertices for cap and side,
        // equal in position but not in normal.
        const csg::vector_t normal = blend * csg::vector_t{0.0, 0.0, 1.0} + (1.0 - std::abs(blend)) * out;
        return csg::vertex_t{placement.place_point(bottom_centre + stack * ray + r * out),
                             placement.place_direction(normal), true};
    };

    const double step = 6.283185307179586 / n;
    std::vector<csg::polygon_t> polygons;
    polygons.reserve(3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t0 = i * step;
        // The last slice wraps to angle 0: for n = 8 and i = 7, (7 + 1) % 8 = 0. Its edge then
        // equals the first slice's exactly, where the cosine and sine of a rounded full turn could
        // differ in the last digits and leave a seam.
        const double t1 = ((i + 1) % n) * step;
        // The bottom cap takes t1 before t0 and the top cap t0 before t1, so that each runs
        // counter-clockwise seen from outside; swapping them would turn the face inward.
        polygons.emplace_back(std::vector<csg::vertex_t>{bottom, point(0, t1, -1.0), point(0, t0, -1.0)}, color);
        polygons.emplace_back(
            std::vector<csg::vertex_t>{point(0, t0, 0.0), point(0, t1, 0.0), point(1, t1, 0.0), point(1, t0, 0.0)},
            color);
        polygons.emplace_back(std::vector<csg::vertex_t>{top, point(1, t0, 1.0), point(1, t1, 1.0)}, color);
    }
    return csg::csg_t(std::move(polygons));
}

template class cylinder_h<geometry_t>;

}  // namespace ulvane::scattering::geometry
