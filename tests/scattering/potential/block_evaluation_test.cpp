// The potentials' array evaluation, which goes block by block: against the point path within
// 8 x 2^-52 of |V| for the closed-form shapes (of the sum of the positions' magnitudes where
// there are several), zeros with their sign, up to |q| = 1e300, and the same bits on any number of
// threads, from interleaved points or columns;
// shapes placed off the origin, with a wave-vector component held out of the list, against
// 16π·SLD·F·exp(−iq·r0)·Σexp(−iq·r) in long double.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "scattering/potential/potentials.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/potential/potential_builders.h"
#include "ulvane/scattering/shape/primitive_shapes.h"

namespace {

using ulvane::core::array_t;
using ulvane::core::variable_t;
using ulvane::scattering::source_t;
using ulvane::scattering::vertex_t;
using cplx = std::complex<double>;
namespace p = ulvane::scattering::potential;
using potential_test::free_parameter;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct row_t {
    std::string name;
    p::cplx_functor_t functor;
    // The same shape with every position at the origin: its |V| is the sum of the magnitudes of
    // the positions' terms, the scale of the rounding in a sum of phases that may cancel.
    p::cplx_functor_t scale;
};

std::vector<vertex_t> at(const std::vector<std::array<double, 3>>& positions) {
    std::vector<vertex_t> vertices;
    for (const auto& r : positions)
        vertices.push_back({free_parameter(r[0]), free_parameter(r[1]), free_parameter(r[2])});
    return vertices;
}

// Each shape with and without widths, at the origin, at one position off it and at two, of an
// absorbing material and of one that is not, whose potential at the origin has a zero imaginary part.
std::vector<row_t> potentials(const variable_t& qx, const variable_t& qy, const variable_t& qz) {
    const auto f = free_parameter;
    const std::vector<std::pair<std::string, std::vector<std::array<double, 3>>>> placements = {
        {"", {{0, 0, 0}}}, {", one position", {{3, -40, 7.5}}}, {", two positions", {{3, -40, 7.5}, {-250, 0.5, 1}}}};
    std::vector<row_t> rows;
    for (const cplx sld : {cplx(2.07e-6, 1.0e-8), cplx(2.07e-6, 0.0)}) {
        const auto material = potential_test::amorphous(sld);
        const std::string absorbing = sld.imag() == 0.0 ? ", real SLD" : "";
        for (const double sw : {0.0, 0.7}) {
            const std::string widths = sw == 0.0 ? "" : ", widths";
            for (const auto& [placed, positions] : placements) {
                const std::vector<std::array<double, 3>> origins(positions.size(), {0, 0, 0});
                const auto box = [&](const std::vector<std::array<double, 3>>& r) {
                    return p::make_box_potential(qx, qy, qz, material, source_t(), f(10), f(20), f(30), f(sw),
                                                 f(2 * sw), f(sw / 2), at(r), "b", "");
                };
                const auto sphere = [&](const std::vector<std::array<double, 3>>& r) {
                    return p::make_sphere_potential(qx, qy, qz, material, source_t(), f(4), f(sw), at(r), "s", "");
                };
                const auto cylinder = [&](const std::vector<std::array<double, 3>>& r) {
                    return p::make_cylinder_potential(qx, qy, qz, material, source_t(), f(3), f(12), f(sw), f(sw),
                                                      at(r), "c", "");
                };
                const std::string suffix = widths + placed + absorbing;
                rows.push_back({"box" + suffix, box(positions), box(origins)});
                rows.push_back({"sphere" + suffix, sphere(positions), sphere(origins)});
                rows.push_back({"cylinder" + suffix, cylinder(positions), cylinder(origins)});
            }
        }
    }
    return rows;
}

// 3001 points: random q in [-0.6, 0.6]^3, then points with special components, some so large
// that their squares' sum overflows where each square does not, or each square overflows, then |q|
// either side of the sphere's series switch at |q| R = 1 (R = 4).
std::vector<double> wave_vectors() {
    std::mt19937_64 random(2025);
    std::uniform_real_distribution<double> component(-0.6, 0.6);
    std::vector<double> q;
    const auto point = [&](double x, double y, double z) { q.insert(q.end(), {x, y, z}); };
    for (double special :
         {0.0, -0.0, inf, -inf, nan, 1e-300, 1e15, -1e15, 9e153, -9e153, 1e154, -1e154, 1e300, -1e300}) {
        point(special, 0.1, -0.2);
        point(0.3, special, 0.0);
        point(-0.05, 0.0, special);
        point(special, special, special);
        point(special, special, 0.1);
        point(-0.25, special, -special);
    }
    for (double r : {std::nextafter(0.25, 0.0), 0.25, std::nextafter(0.25, 1.0)}) {
        point(r, 0.0, 0.0);
        point(0.0, 0.0, -r);
    }
    while (q.size() < 3 * 3001) point(component(random), component(random), component(random));
    return q;
}

bool same_bits(cplx a, cplx b) {
    const auto same = [](double x, double y) {
        return std::isnan(x) ? std::isnan(y) : x == y && std::signbit(x) == std::signbit(y);
    };
    return same(a.real(), b.real()) && same(a.imag(), b.imag());
}

TEST(potential_blocks, the_closed_form_shapes_agree_with_the_point_path) {
    const variable_t qx("qx"), qy("qy"), qz("qz");
    const std::vector<double> q = wave_vectors();
    const std::size_t points = q.size() / 3;
    for (auto& row : potentials(qx, qy, qz)) {
        row.functor.getp()->set_num_threads(1);
        array_t<cplx> out(points);
        row.functor.getp()->evaluate_array(array_t<double>::make_from_vector(q), out, false);
        double worst = 0;
        for (std::size_t k = 0; k < points; ++k) {
            const cplx point = row.functor.getp()->evaluate_with({q[3 * k], q[3 * k + 1], q[3 * k + 2]});
            if (std::isnan(point.real()) || std::isnan(point.imag())) {
                EXPECT_TRUE(std::isnan(out[k].real()) || std::isnan(out[k].imag())) << row.name << " point " << k;
                continue;
            }
            // A zero is the point's zero, sign included.
            for (const auto& [want, got] : {std::pair{point.real(), out[k].real()}, {point.imag(), out[k].imag()}}) {
                EXPECT_TRUE(want != 0.0 || (got == 0.0 && std::signbit(got) == std::signbit(want)))
                    << row.name << " point " << k << ": " << out[k] << " vs " << point;
            }
            if (same_bits(point, out[k])) continue;
            const cplx scale = row.scale.getp()->evaluate_with({q[3 * k], q[3 * k + 1], q[3 * k + 2]});
            const double error = std::abs(out[k] - point) / std::abs(scale) / 0x1p-52;
            worst = std::max(worst, error);
            EXPECT_LE(error, 8.0) << row.name << " point " << k << ": " << out[k] << " vs " << point;
        }
        std::printf("%s: at most %.2f x 2^-52 of |V|\n", row.name.c_str(), worst);
    }
}

TEST(potential_blocks, parallel_evaluation_gives_the_serial_bits) {
    const variable_t qx("qx"), qy("qy"), qz("qz");
    std::vector<row_t> rows = potentials(qx, qy, qz);
    const auto f = free_parameter;
    const auto centre = [&](double z) { return vertex_t{f(0), f(0), f(z)}; };
    const std::vector<vertex_t> two = at({{1, 2, 3}, {-4, 0, 0.5}});
    const auto material = potential_test::amorphous({1e-6, 2e-8});
    // No scale for these two: this test compares bits.
    rows.push_back({"pyramid",
                    p::make_pyramid_potential(qx, qy, qz, material, source_t(), f(4), f(2), f(2), f(1), centre(0),
                                              centre(6), f(0.2), f(0), f(0.1), two, "p", ""),
                    {}});
    const auto brick = ulvane::scattering::geometry::make_box_geometry(f(1), f(2), f(3), "00FF00", "brick", "", two[0],
                                                                       f(10), f(0), f(0));
    rows.push_back({"polyhedron",
                    p::make_shape_potential(qx, qy, qz, material, brick, f(0), f(0), f(0), two, "Potential", ""),
                    {}});
    const std::vector<double> q = wave_vectors();
    const std::size_t points = q.size() / 3;
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The same points as columns of their own, which whole blocks read in place.
    std::vector<std::vector<double>> columns(3, std::vector<double>(points));
    for (std::size_t k = 0; k < points; ++k)
        for (std::size_t j = 0; j < 3; ++j) columns[j][k] = q[3 * k + j];
    const std::array<const double*, 3> column_pointers{columns[0].data(), columns[1].data(), columns[2].data()};
    for (auto& row : rows) {
        row.functor.getp()->set_num_threads(1);
        array_t<cplx> serial(points);
        row.functor.getp()->evaluate_array(array_t<double>::make_from_vector(q), serial, false);
        for (int threads : {1, 3, 0}) {
            row.functor.getp()->set_num_threads(threads);
            array_t<cplx> parallel(points);
            row.functor.getp()->evaluate_array(array_t<double>::make_from_vector(q), parallel, false);
            array_t<cplx> from_columns(points);
            row.functor.getp()->evaluate_columns(points, {column_pointers.data(), 1, 0}, from_columns.data(), false);
            for (std::size_t k = 0; k < points; ++k) {
                ASSERT_TRUE(same_bits(parallel[k], serial[k]))
                    << row.name << " on " << (threads ? threads : all) << " threads, point " << k << ": " << parallel[k]
                    << " vs " << serial[k];
                ASSERT_TRUE(same_bits(from_columns[k], serial[k]))
                    << row.name << " from columns on " << (threads ? threads : all) << " threads, point " << k << ": "
                    << from_columns[k] << " vs " << serial[k];
            }
        }
    }
}

// A closed-form solid whose own position and particle positions are off the origin, against the
// closed form, from interleaved points and from columns, on one thread and on several; with every
// component of q listed, and with qx or qz held out of the list at a value of its own (every point
// then reads the one cell). The points are multiples of 2^-9 and the positions integers, so every
// phase angle and half product q·w/2 is exact and the long-double reference sees the same point.
// The scale is |V| at q = 0, 16π·|SLD|·volume·(number of positions).
namespace placed {

using real = long double;
using ccplx = std::complex<real>;

real sinc(real t) { return t == 0 ? 1.0L : std::sin(t) / t; }

struct solid_t {
    std::string name;
    std::function<ulvane::scattering::shape_t(vertex_t)> shape;
    std::function<real(real, real, real)> factor;
    double volume;
};

std::vector<solid_t> solids() {
    const auto f = free_parameter;
    const auto box = [](real wx, real wy, real wz, real sx, real sy, real sz) {
        return [=](real qx, real qy, real qz) {
            const auto axis = [](real q, real w, real s) { return sinc(q * w / 2) * std::exp(-q * q * s * s / 2); };
            return wx * wy * wz * axis(qx, wx, sx) * axis(qy, wy, sy) * axis(qz, wz, sz);
        };
    };
    // 3V (sin x − x cos x)/x³ at x = |q|R, by its series below x = 1 where that cancels.
    const auto sphere = [](real radius) {
        return [=](real qx, real qy, real qz) {
            const real volume = 4.0L / 3.0L * std::acos(-1.0L) * radius * radius * radius;
            const real x = std::sqrt(qx * qx + qy * qy + qz * qz) * radius, x2 = x * x;
            if (x >= 1) return volume * 3 * (std::sin(x) - x * std::cos(x)) / (x2 * x);
            real sum = 0, term = 1;
            for (int n = 0; n < 16; ++n) {
                sum += 3 * term / (2 * n + 3);
                term *= -x2 / ((2 * n + 2) * (2 * n + 3));
            }
            return volume * sum;
        };
    };
    return {
        {"box",
         [=](vertex_t r0) {
             return ulvane::scattering::make_box_shape(f(10), f(20), f(30), f(0), f(0), f(0), "FF0000", r0, "b", "");
         },
         box(10, 20, 30, 0, 0, 0), 6000.0},
        {"smeared box",
         [=](vertex_t r0) {
             return ulvane::scattering::make_box_shape(f(10), f(20), f(30), f(0.5), f(1), f(0.25), "FF0000", r0, "b",
                                                       "");
         },
         box(10, 20, 30, 0.5, 1, 0.25), 6000.0},
        {"sphere",
         [=](vertex_t r0) { return ulvane::scattering::make_sphere_shape(f(4), f(0), "FF0000", r0, "s", ""); },
         sphere(4), 4.0 / 3.0 * M_PI * 64.0},
    };
}

// exp(−i q·r).
ccplx phase(const std::array<real, 3>& q, const std::array<double, 3>& r) {
    const real angle = -(q[0] * r[0] + q[1] * r[1] + q[2] * r[2]);
    return {std::cos(angle), std::sin(angle)};
}

// Random multiples of 2^-9 in [-0.6, 0.6]^3, and points at zero and -0 of each axis.
std::vector<std::array<double, 3>> points() {
    std::mt19937_64 random(76);
    std::uniform_int_distribution<int> step(-307, 307);
    std::vector<std::array<double, 3>> q{{0, 0, 0}, {-0.0, 0.125, -0.25}, {0.25, -0.0, 0}, {-0.5, 0.375, -0.0}};
    while (q.size() < 3001) q.push_back({step(random) / 512.0, step(random) / 512.0, step(random) / 512.0});
    return q;
}

TEST(potential_blocks, placed_shapes_agree_with_the_closed_form_with_or_without_each_axis_listed) {
    const std::array<double, 3> r0{50, -30, 20};
    const std::vector<std::vector<std::array<double, 3>>> placements{{{0, 0, 0}}, {{3, -40, 7}, {-250, 1, 0}}};
    const std::complex<double> sld(2.07e-6, 1.0e-8);
    const double held_value = 0.1875;
    const std::vector<std::array<double, 3>> q = points();
    const std::size_t n = q.size();
    for (const solid_t& solid : solids()) {
        for (const auto& positions : placements) {
            // -1: every axis listed; otherwise the axis held out.
            for (int held : {-1, 0, 2}) {
                variable_t qx("qx"), qy("qy"), qz("qz");
                const std::array<variable_t*, 3> axes{&qx, &qy, &qz};
                if (held >= 0) {
                    axes[held]->set_visible(false);
                    axes[held]->set_value(held_value);
                }
                const vertex_t shape_at{free_parameter(r0[0]), free_parameter(r0[1]), free_parameter(r0[2])};
                auto functor = p::make_potential(qx, qy, qz, solid.shape(shape_at), potential_test::amorphous(sld),
                                                 source_t(), at(positions), "V", "");
                const std::string name = solid.name + ", " + std::to_string(positions.size()) + " position(s), " +
                                         (held < 0 ? "all axes listed" : "axis " + std::to_string(held) + " held");
                // The listed coordinates, interleaved and as columns.
                std::vector<double> interleaved;
                std::vector<std::vector<double>> columns;
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    if (static_cast<int>(axis) == held) continue;
                    columns.emplace_back(n);
                    for (std::size_t k = 0; k < n; ++k) columns.back()[k] = q[k][axis];
                }
                for (std::size_t k = 0; k < n; ++k)
                    for (const auto& column : columns) interleaved.push_back(column[k]);
                std::vector<const double*> column_pointers;
                for (const auto& column : columns) column_pointers.push_back(column.data());
                ASSERT_EQ(functor.getp()->get_variables().size(), columns.size()) << name;

                const double scale = 50.26548245743669 * std::abs(sld) * solid.volume * positions.size();
                functor.getp()->set_num_threads(1);
                array_t<cplx> serial(n);
                functor.getp()->evaluate_array(array_t<double>::make_from_vector(interleaved), serial, false);
                double worst = 0;
                for (std::size_t k = 0; k < n; ++k) {
                    std::array<real, 3> point{q[k][0], q[k][1], q[k][2]};
                    if (held >= 0) point[held] = held_value;
                    ccplx sum = 0;
                    for (const auto& r : positions) sum += phase(point, r);
                    const ccplx want = real(50.26548245743669) * ccplx(sld.real(), sld.imag()) *
                                       solid.factor(point[0], point[1], point[2]) * phase(point, r0) * sum;
                    const double error =
                        static_cast<double>(std::abs(ccplx(serial[k].real(), serial[k].imag()) - want)) / scale;
                    worst = std::max(worst, error / 0x1p-52);
                    EXPECT_LE(error, 8 * 0x1p-52)
                        << name << " point " << k << ": " << serial[k] << " vs "
                        << cplx(static_cast<double>(want.real()), static_cast<double>(want.imag()));
                }
                std::printf("%s: at most %.2f x 2^-52 of |V|\n", name.c_str(), worst);
                for (int threads : {1, 3, 0}) {
                    functor.getp()->set_num_threads(threads);
                    array_t<cplx> parallel(n), from_columns(n);
                    functor.getp()->evaluate_array(array_t<double>::make_from_vector(interleaved), parallel, false);
                    functor.getp()->evaluate_columns(n, {column_pointers.data(), 1, 0}, from_columns.data(), false);
                    for (std::size_t k = 0; k < n; ++k) {
                        ASSERT_TRUE(same_bits(parallel[k], serial[k]))
                            << name << " on " << threads << " threads, point " << k;
                        ASSERT_TRUE(same_bits(from_columns[k], serial[k]))
                            << name << " from columns on " << threads << " threads, point " << k;
                    }
                }
            }
        }
    }
}

}  // namespace placed

}  // namespace
