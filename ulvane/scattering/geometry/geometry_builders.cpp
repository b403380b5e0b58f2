/*
 * Builds the handles of the box, pyramid, sphere and cylinder. The two flat-faced shapes turn
 * their widths into half-size expressions, which make_frustum arranges as eight vertices and six
 * faces; the two round ones hand their parameters to their own implementation class. In both cases
 * the new implementation is wrapped in a geometry_t and passes through finish, which labels it. No
 * dimension is evaluated here, so a mesh gets its numbers only when build_mesh reads the
 * expressions.
 */
#include "ulvane/scattering/geometry/geometry_builders.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "ulvane/scattering/geometry/cylinder_h.h"
#include "ulvane/scattering/geometry/geometry_h.h"
#include "ulvane/scattering/geometry/sphere_h.h"

namespace ulvane::scattering::geometry {

namespace {

using core::parameter_t;

// A half-size w / 2 and its negation, shared by every vertex that uses them.
struct half_t {
    // Must stay declared before `minus`: members are initialized in declaration order, and the
    // initializer of `minus` reads `plus`.
    parameter_t plus;
    parameter_t minus;

    // For w = 6 the expressions evaluate to 3 and -3. Negating `plus` instead of dividing again
    // keeps the two sides symmetric whatever w becomes later.
    explicit half_t(const parameter_t& w)
        : plus(core::make_divide_parameter(w, parameter_t::make_from_value(2.0))),
          minus(core::make_unary_minus_parameter(plus)) {}
};

geometry_t finish(geometry_t geometry, std::string name, std::string notes) {
    geometry.set_name(std::move(name));
    geometry.set_notes(std::move(notes));
    return geometry;
}

// The polyhedron with the bottom rectangle ±bx, ±by at z = −hh and the top rectangle ±tx, ±ty
// at z = +hh; the faces wind counter-clockwise seen from outside.
geometry_t make_frustum(const half_t& bx, const half_t& by, const half_t& tx, const half_t& ty, const half_t& hh,
                        std::string color, vertex_t position, parameter_t alpha, parameter_t beta, parameter_t gamma) {
    // Indices 0 to 3 go round the side at negative x: bottom -y, bottom +y, top +y, top -y. Adding
    // 4 to an index gives its mirror image at positive x. With bottom width 4, top width 2 and
    // height 6 in x and z, vertex 0 has x = -2, z = -3 and vertex 3 has x = -1, z = 3.
    std::vector<vertex_t> vertices;
    vertices.reserve(8);
    vertices.emplace_back(bx.minus, by.minus, hh.minus);
    vertices.emplace_back(bx.minus, by.plus, hh.minus);
    vertices.emplace_back(tx.minus, ty.plus, hh.plus);
    vertices.emplace_back(tx.minus, ty.minus, hh.plus);
    vertices.emplace_back(bx.plus, by.minus, hh.minus);
    vertices.emplace_back(bx.plus, by.plus, hh.minus);
    vertices.emplace_back(tx.plus, ty.plus, hh.plus);
    vertices.emplace_back(tx.plus, ty.minus, hh.plus);
    // In order: the -x side, the +x side, the bottom, the +y side, the top and the -y side. The
    // indices depend on the push order above, so the two must change together. Reversing one list
    // would turn that face inward: 0, 1, 5, 4 runs clockwise seen from +z, which makes the bottom
    // face down.
    std::vector<std::vector<std::size_t>> faces{{0, 3, 2, 1}, {7, 4, 5, 6}, {0, 1, 5, 4},
                                                {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    return geometry_t(std::make_unique<geometry_h<geometry_t>>(std::move(vertices), std::move(faces), std::move(color),
                                                               std::move(position), std::move(alpha), std::move(beta),
                                                               std::move(gamma)));
}

}  // namespace

geometry_t make_box_geometry(parameter_t wx, parameter_t wy, parameter_t wz, std::string color, std::string name,
                             std::string notes, vertex_t position, parameter_t alpha, parameter_t beta,
                             parameter_t gamma) {
    // Passing hx and hy for both rectangles makes the side walls upright; top and bottom then
    // share the same parameter expressions.
    const half_t hx(wx), hy(wy), hz(wz);
    return finish(make_frustum(hx, hy, hx, hy, hz, std::move(color), std::move(position), std::move(alpha),
                               std::move(beta), std::move(gamma)),
                  std::move(name), std::move(notes));
}

geometry_t make_pyramid_geometry(parameter_t wx_bot, parameter_t wx_top, parameter_t wy_bot, parameter_t wy_top,
                                 parameter_t height, std::string color, std::string name, std::string notes,
                                 vertex_t position, parameter_t alpha, parameter_t beta, parameter_t gamma) {
    // The arguments come grouped by axis (x bottom, x top, y bottom, y top), while make_frustum
    // takes them grouped by rectangle, hence the reordering.
    const half_t bx(wx_bot), by(wy_bot), tx(wx_top), ty(wy_top), hh(height);
    return finish(make_frustum(bx, by, tx, ty, hh, std::move(color), std::move(position), std::move(alpha),
                               std::move(beta), std::move(gamma)),
                  std::move(name), std::move(notes));
}

geometry_t make_sphere_geometry(parameter_t radius, int slices, int stacks, std::string color, std::string name,
                                std::string notes, vertex_t position) {
    return finish(geometry_t(std::make_unique<sphere_h<geometry_t>>(std::move(radius), slices, stacks,
                                                                    std::move(position), std::move(color))),
                  std::move(name), std::move(notes));
}

geometry_t make_cylinder_geometry(parameter_t radius, parameter_t height, int slices, std::string color,
                                  std::string name, std::string notes, vertex_t position, parameter_t alpha,
                                  parameter_t beta, parameter_t gamma) {
    return finish(geometry_t(std::make_unique<cylinder_h<geometry_t>>(
                      std::move(radius), std::move(height), std::move(position), std::move(alpha), std::move(beta),
                      std::move(gamma), slices, std::move(color))),
                  std::move(name), std::move(notes));
}

}  // namespace ulvane::scattering::geometry
