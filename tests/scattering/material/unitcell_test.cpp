/*
 * Checks the geometry of unit cells built from three lengths and three angles in degrees, then
 * cells that strain an inner cell or take their values from functors. The helpers read the cell
 * vectors as Cartesian images of the fractional positions (1, 0, 0), (0, 1, 0) and (0, 0, 1) and
 * rebuild the volume and G from them by determinants. That reference rests on to_cartesian itself,
 * which the lengths and angles of the first test pin down. The later tests turn to member
 * identities, copies, change events and evaluation after a variable is set.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "scattering/material/materials.h"

namespace {

using namespace test_materials;
using ulvane::core::deep_copy;

using vec3 = std::array<double, 3>;
constexpr double pi = 3.141592653589793;

double dot(const vec3& u, const vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }
double norm(const vec3& u) { return std::sqrt(dot(u, u)); }
// The signed determinant of the matrix with the columns c0, c1 and c2, expanded along its first
// row. The sign depends on the handedness of the columns, so a comparison with a volume needs the
// absolute value.
double det(const vec3& c0, const vec3& c1, const vec3& c2) {
    return c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
           c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
}

vec3 position(const unitcell_t& cell, float x, float y, float z) {
    vec3 r;
    cell.getp()->to_cartesian(x, y, z, &r[0], &r[1], &r[2]);
    return r;
}

vec3 reciprocal(const unitcell_t& cell, int h, int k, int l) {
    vec3 g;
    cell.getp()->get_reciprocal_vector(h, k, l, &g[0], &g[1], &g[2]);
    return g;
}

// G = 2π inv(A)ᵀ (h, k, l) for the matrix A whose columns are the cell vectors: the solution of
// Aᵀ G = 2π (h, k, l) by Cramer's rule (the rows of Aᵀ are the cell vectors).
vec3 expected_reciprocal(const std::array<vec3, 3>& basis, int h, int k, int l) {
    const vec3 rhs{2 * pi * h, 2 * pi * k, 2 * pi * l};
    // Columns of Aᵀ.
    const vec3 col0{basis[0][0], basis[1][0], basis[2][0]};
    const vec3 col1{basis[0][1], basis[1][1], basis[2][1]};
    const vec3 col2{basis[0][2], basis[1][2], basis[2][2]};
    // The divisor of all three quotients is the signed cell volume, so the basis must not be flat.
    // For the unit cube and (1, 0, 0), rhs is (2π, 0, 0) and d is 1, which gives G = (2π, 0, 0).
    const double d = det(col0, col1, col2);
    return {det(rhs, col1, col2) / d, det(col0, rhs, col2) / d, det(col0, col1, rhs) / d};
}

struct cell_row {
    const char* name;
    double a, b, c, alpha, beta, gamma;
};

// In the triclinic row the three angles differ from each other and from 90, so exchanged angles or
// axes would show there.
const cell_row cells[] = {
    {"cubic", 1, 1, 1, 90, 90, 90},
    {"hexagonal", 3, 3, 5, 90, 90, 120},
    {"monoclinic", 4, 5, 6, 90, 110, 90},
    {"triclinic", 3, 4, 5, 70, 80, 100},
};

// (0, 0, 0) stays out because the tolerances for G scale with its length, which is zero there; the
// unit cube checks that case exactly.
const std::array<int, 3> indices[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {2, -1, 3}, {-3, 4, -5}};

double angle_degrees(const vec3& u, const vec3& v) { return std::acos(dot(u, v) / (norm(u) * norm(v))) * 180 / pi; }

TEST(unitcell, cell_vectors_have_the_given_lengths_and_angles) {
    for (const cell_row& r : cells) {
        const unitcell_t cell = test_materials::cell(r.a, r.b, r.c, r.alpha, r.beta, r.gamma);
        const vec3 a = position(cell, 1, 0, 0), b = position(cell, 0, 1, 0), c = position(cell, 0, 0, 1);
        EXPECT_NEAR(norm(a), r.a, 1e-13) << r.name;
        EXPECT_NEAR(norm(b), r.b, 1e-13) << r.name;
        EXPECT_NEAR(norm(c), r.c, 1e-13) << r.name;
        EXPECT_NEAR(angle_degrees(b, c), r.alpha, 1e-12) << r.name;
        EXPECT_NEAR(angle_degrees(a, c), r.beta, 1e-12) << r.name;
        EXPECT_NEAR(angle_degrees(a, b), r.gamma, 1e-12) << r.name;
        // b along y, a in the x-y plane.
        EXPECT_EQ(a[2], 0.0) << r.name;
        EXPECT_EQ(b, (vec3{0.0, r.b, 0.0})) << r.name;
        EXPECT_NEAR(cell.getp()->get_volume(), std::abs(det(a, b, c)), 1e-12 * std::abs(det(a, b, c))) << r.name;
        // A position is the sum of the scaled cell vectors.
        const vec3 p = position(cell, 0.25f, -0.5f, 0.75f);
        // 0.25, -0.5 and 0.75 are exact in single precision, so the double factors here equal the
        // coordinates passed above.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], 0.25 * a[i] - 0.5 * b[i] + 0.75 * c[i], 1e-13) << r.name;
    }
}

TEST(unitcell, reciprocal_vectors_against_the_inverse_cell_matrix) {
    for (const cell_row& r : cells) {
        const unitcell_t cell = test_materials::cell(r.a, r.b, r.c, r.alpha, r.beta, r.gamma);
        const std::array<vec3, 3> basis{position(cell, 1, 0, 0), position(cell, 0, 1, 0), position(cell, 0, 0, 1)};
        const vec3 r_frac{0.1, 0.2, 0.7};
        const vec3 at = position(cell, 0.1f, 0.2f, 0.7f);
        for (const auto& [h, k, l] : indices) {
            const vec3 g = reciprocal(cell, h, k, l);
            const vec3 expected = expected_reciprocal(basis, h, k, l);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], expected[i], 1e-12 * norm(expected)) << r.name;
            EXPECT_NEAR(cell.getp()->get_reciprocal_length(h, k, l), norm(g), 1e-12 * norm(g)) << r.name;
            // G·r = 2π (hx + ky + lz), with the single-precision coordinates that to_cartesian took.
            const double phase =
                2 * pi * (h * double(float(r_frac[0])) + k * double(float(r_frac[1])) + l * double(float(r_frac[2])));
            // 0.1f differs from 0.1 by about 1.5e-9, which times 2π is far more than this
            // tolerance; hence the rounding through float in the expected phase.
            EXPECT_NEAR(dot(g, at), phase, 1e-11) << r.name;
        }
    }
}

TEST(unitcell, hexagonal_volume_and_reciprocal_length) {
    const unitcell_t cell = test_materials::cell(3, 3, 5, 90, 90, 120);
    // The base is a rhombus of area a² sin 120°, and sin 120° = √0.75, so the volume is 45 ·
    // 0.8660 = 38.97.
    EXPECT_NEAR(cell.getp()->get_volume(), 3 * 3 * 5 * std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(cell.getp()->get_volume(), 38.97114317, 5e-9);
    // The length of G for (1, 0, 0) is 2π / (a sin 120°) = 2π / (3 · √3/2), about 2.4184; c does
    // not enter.
    const double expected = 4 * pi / (3 * std::sqrt(3.0));
    EXPECT_NEAR(expected, 2.418399, 5e-7);
    EXPECT_NEAR(cell.getp()->get_reciprocal_length(1, 0, 0), expected, 1e-14);
    EXPECT_NEAR(norm(reciprocal(cell, 1, 0, 0)), expected, 1e-14);
}

TEST(unitcell, unit_cube) {
    const unitcell_t cell = test_materials::cell(1, 1, 1, 90, 90, 90);
    EXPECT_EQ(cell.getp()->get_alpha(), 1.5707963267948966);
    EXPECT_NEAR(cell.getp()->get_volume(), 1.0, 1e-15);
    const vec3 p = position(cell, 0.5f, 0.25f, 0.125f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], (vec3{0.5, 0.25, 0.125})[i], 1e-16);
    const vec3 g = reciprocal(cell, 1, 0, 0);
    // The double nearest to π/2 has a cosine of about 6e-17, not 0, so components that vanish on
    // paper are compared with a tolerance.
    EXPECT_NEAR(g[0], 2 * pi, 1e-15);
    EXPECT_NEAR(g[1], 0.0, 1e-15);
    EXPECT_NEAR(g[2], 0.0, 1e-15);
    EXPECT_NEAR(cell.getp()->get_reciprocal_length(1, 0, 0), 2 * pi, 1e-15);
    EXPECT_EQ(reciprocal(cell, 0, 0, 0), (vec3{0.0, 0.0, 0.0}));
    EXPECT_EQ(cell.getp()->get_reciprocal_length(0, 0, 0), 0.0);
}

TEST(unitcell, monoclinic_c_leans_back_along_x) {
    const unitcell_t cell = test_materials::cell(4, 5, 6, 90, 110, 90);
    // With gamma 90 and b along y, a lies along x, so the x component of c is 6 · cos 110°, about
    // -2.05.
    EXPECT_LT(position(cell, 0, 0, 1)[0], 0.0);
}

TEST(unitcell, impossible_angles_give_nan_volume_and_length) {
    // c cannot lie within 10° of both a and b when these are 100° apart. For unit edges the volume
    // is the root of 1 + 2 cos α cos β cos γ - cos² α - cos² β - cos² γ, here about -1.31, and
    // callers get NaN.
    const unitcell_t cell = test_materials::cell(1, 1, 1, 10, 10, 100);
    EXPECT_TRUE(std::isnan(cell.getp()->get_volume()));
    EXPECT_TRUE(std::isnan(cell.getp()->get_reciprocal_length(1, 0, 0)));
}

// Index products beyond 32 bits: 50000² and 46341² exceed 2³¹.
TEST(unitcell, large_indices_do_not_overflow) {
    const unitcell_t cube = test_materials::cell(1, 1, 1, 90, 90, 90);
    EXPECT_NEAR(cube.getp()->get_reciprocal_length(50000, 0, 0), 2 * pi * 50000, 1e-9);
    for (const cell_row& r : cells) {
        const unitcell_t cell = test_materials::cell(r.a, r.b, r.c, r.alpha, r.beta, r.gamma);
        for (const auto& [h, k, l] :
             {std::array<int, 3>{46341, 46341, 0}, {-50000, 50000, 50000}, {0, 65536, -65536}}) {
            // G is linear in the indices, so its norm is a reference that needs no product of two
            // indices. In the third triple k · l is -2³², which would wrap to 0 in 32 bits.
            const double length = norm(reciprocal(cell, h, k, l));
            EXPECT_NEAR(cell.getp()->get_reciprocal_length(h, k, l), length, 1e-12 * length) << r.name;
        }
    }
}

TEST(strained_unitcell, strains_c_only) {
    const unitcell_t inner = test_materials::cell(3, 3, 5, 90, 90, 120);
    // The strain is relative: c becomes 5 · (1 + 0.01) = 5.05, and the volume, linear in c, grows
    // by the same factor.
    const unitcell_t cell = strained(free_parameter(0.01, "strain"), inner);
    const auto& s = *cell.getp();
    const auto& i = *inner.getp();
    EXPECT_DOUBLE_EQ(s.get_c(), 5.05);
    EXPECT_NEAR(s.get_volume() / i.get_volume(), 1.01, 1e-14);
    EXPECT_EQ(s.get_a(), i.get_a());
    EXPECT_EQ(s.get_b(), i.get_b());
    EXPECT_EQ(s.get_alpha(), i.get_alpha());
    EXPECT_EQ(s.get_beta(), i.get_beta());
    EXPECT_EQ(s.get_gamma(), i.get_gamma());
    // The shared operations use the strained c.
    EXPECT_NEAR(position(cell, 0, 0, 1)[2], 5.05, 1e-14);
    // A strained cell nests a strained cell.
    const unitcell_t twice = strained(free_parameter(0.01, "strain"), cell);
    EXPECT_DOUBLE_EQ(twice.getp()->get_c(), 5.0 * 1.01 * 1.01);
}

TEST(unitcell, members_in_field_order_and_copies) {
    const std::vector<parameter_t> p{free_parameter(3, "a"),   free_parameter(3, "b"),   free_parameter(5, "c"),
                                     free_parameter(90, "al"), free_parameter(90, "be"), free_parameter(120, "ga")};
    const unitcell_t cell(std::make_unique<cell_h>(p[0], p[1], p[2], p[3], p[4], p[5]));
    EXPECT_EQ(members(cell), identities(p[0], p[1], p[2], p[3], p[4], p[5]));
    const parameter_t strain = free_parameter(0.0, "strain");
    const unitcell_t outer = strained(strain, cell);
    EXPECT_EQ(members(outer), identities(strain, cell));

    // A copy of a cell shares its free parameters; a copy of a strained cell clones the inner one.
    const unitcell_t cell_copy(deep_copy, cell);
    EXPECT_NE(identity(cell_copy), identity(cell));
    EXPECT_EQ(members(cell_copy), members(cell));
    const std::unique_ptr<unitcell_t> outer_copy(outer.clone());
    const std::vector<std::uint64_t> outer_members = members(*outer_copy);
    ASSERT_EQ(outer_members.size(), 2u);
    EXPECT_EQ(outer_members[0], identity(strain));
    EXPECT_NE(outer_members[1], identity(cell));
    set(p[2], 6.0);
    // The cloned strained cell has its own inner cell, but that one still reads the shared p[2].
    // With strain 0, c follows to 6 · (1 + 0) = 6.
    EXPECT_EQ(outer_copy->getp()->get_c(), 6.0);
}

TEST(unitcell, a_lattice_change_travels_up) {
    const parameter_t c = free_parameter(5, "c");
    const unitcell_t inner(std::make_unique<cell_h>(free_parameter(3), free_parameter(3), c, free_parameter(90),
                                                    free_parameter(90), free_parameter(90)));
    const unitcell_t outer = strained(free_parameter(0.0), inner);
    // The logs have to be attached before the change to catch its event. One change must arrive
    // exactly once at each level.
    const event_log inner_log(inner), outer_log(outer);
    set(c, 7.0);
    EXPECT_EQ(inner_log.events, std::vector<int>{101});
    EXPECT_EQ(outer_log.events, std::vector<int>{101});
    EXPECT_EQ(outer.getp()->get_volume(), 3 * 3 * 7.0);
}

TEST(gradient_unitcell, values_follow_their_functors) {
    const variable_t x("x");
    const parameter_t one = free_parameter(1.0, "one");
    const auto length = [&] { return times(x, one); };
    const auto degrees = [&](double v) { return product(free_parameter(v), one); };
    const unitcell_t cell(
        std::make_unique<gradient_cell_h>(length(), length(), length(), degrees(90), degrees(90), degrees(90)));
    const unitcell_t outer(std::make_unique<gradient_strained_h>(times(x, free_parameter(0.5)), cell));
    // The cells exist before x gets this value, so the checks hold only if the getters evaluate
    // their functors afterwards: the strain is 0.5 · 2 = 1 and the outer c is (1 + 1) · 2 = 4.
    x.set_value(2.0);
    EXPECT_EQ(cell.getp()->get_a(), 2.0);
    EXPECT_NEAR(cell.getp()->get_volume(), 8.0, 1e-14);
    // c = (0.5·x + 1)·x.
    EXPECT_EQ(outer.getp()->get_c(), 4.0);
    // x drives all three lengths but must be reported once.
    EXPECT_EQ(cell.get_variables().size(), 1u);
}

}  // namespace
