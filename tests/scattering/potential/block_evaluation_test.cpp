// The potentials' array evaluation, which goes block by block: against the point path within
// 8 x 2^-52 of |V| for the closed-form shapes (of the sum of the positions' magnitudes where
// there are several), and the same bits on any number of threads, from interleaved points or columns.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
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

// Each shape three times: at the origin without widths, smeared at one position off the origin,
// and smeared at two.
std::vector<row_t> potentials(const variable_t& qx, const variable_t& qy, const variable_t& qz) {
    const auto material = potential_test::amorphous({2.07e-6, 1.0e-8});
    const auto f = free_parameter;
    const std::vector<std::pair<std::string, std::vector<std::array<double, 3>>>> placements = {
        {"", {{0, 0, 0}}}, {", one position", {{3, -40, 7.5}}}, {", two positions", {{3, -40, 7.5}, {-250, 0.5, 1}}}};
    std::vector<row_t> rows;
    for (const auto& [suffix, positions] : placements) {
        const double sw = suffix.empty() ? 0.0 : 0.7;
        const std::vector<std::array<double, 3>> origins(positions.size(), {0, 0, 0});
        const auto box = [&](const std::vector<std::array<double, 3>>& r) {
            return p::make_box_potential(qx, qy, qz, material, source_t(), f(10), f(20), f(30), f(sw), f(2 * sw),
                                         f(sw / 2), at(r), "b", "");
        };
        const auto sphere = [&](const std::vector<std::array<double, 3>>& r) {
            return p::make_sphere_potential(qx, qy, qz, material, source_t(), f(4), f(sw), at(r), "s", "");
        };
        const auto cylinder = [&](const std::vector<std::array<double, 3>>& r) {
            return p::make_cylinder_potential(qx, qy, qz, material, source_t(), f(3), f(12), f(sw), f(sw), at(r), "c",
                                              "");
        };
        rows.push_back({"box" + suffix, box(positions), box(origins)});
        rows.push_back({"sphere" + suffix, sphere(positions), sphere(origins)});
        rows.push_back({"cylinder" + suffix, cylinder(positions), cylinder(origins)});
    }
    return rows;
}

// 3001 points: random q in [-0.6, 0.6]^3, then points with special components, then |q| either
// side of the sphere's series switch at |q| R = 1 (R = 4).
std::vector<double> wave_vectors() {
    std::mt19937_64 random(2025);
    std::uniform_real_distribution<double> component(-0.6, 0.6);
    std::vector<double> q;
    const auto point = [&](double x, double y, double z) { q.insert(q.end(), {x, y, z}); };
    for (double special : {0.0, -0.0, inf, -inf, nan, 1e-300, 1e15, -1e15}) {
        point(special, 0.1, -0.2);
        point(0.3, special, 0.0);
        point(-0.05, 0.0, special);
        point(special, special, special);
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
            if (point == out[k]) continue;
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

}  // namespace
