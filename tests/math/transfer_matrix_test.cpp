/*
 * Checks 2 x 2 complex matrices against results worked out by hand: products in both orders, the
 * constants, and inverses of regular, singular and nearly singular matrices. The inverse has a
 * floor under the modulus of the determinant, eps times the Frobenius norm, and the last test
 * traces what it does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "ulvane/math/transfer_matrix_t.h"
#include "ulvane/math/vector_t.h"

namespace {

using ulvane::math::matrix2_t;
using c = std::complex<double>;

constexpr double eps = 2.220446049250313e-16;

// Elements go row by row. The default tolerance of 0 asks for exact values, and a NaN element
// fails at any tolerance.
void expect_elements(const matrix2_t& m, c a00, c a01, c a10, c a11, double tolerance = 0.0) {
    EXPECT_LE(std::abs(m.a00() - a00), tolerance) << m.a00();
    EXPECT_LE(std::abs(m.a01() - a01), tolerance) << m.a01();
    EXPECT_LE(std::abs(m.a10() - a10), tolerance) << m.a10();
    EXPECT_LE(std::abs(m.a11() - a11), tolerance) << m.a11();
}

TEST(transfer_matrix, products_in_order) {
    // b swaps columns from the right and rows from the left, so a product taken in the wrong order
    // shows.
    const matrix2_t a(1.0, 2.0, 3.0, 4.0), b(0.0, 1.0, 1.0, 0.0);
    expect_elements(a * b, 2.0, 1.0, 4.0, 3.0);
    expect_elements(b * a, 3.0, 4.0, 1.0, 2.0);
    expect_elements(matrix2_t::identity() * a, 1.0, 2.0, 3.0, 4.0);
    expect_elements(matrix2_t(), 0.0, 0.0, 0.0, 0.0);
    expect_elements(ulvane::math::identity_matrix2, 1.0, 0.0, 0.0, 1.0);
    expect_elements(ulvane::math::zero_matrix2, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(ulvane::math::zero_vector2.v0(), c(0.0));
    EXPECT_EQ(ulvane::math::zero_vector2.v1(), c(0.0));
}

TEST(transfer_matrix, inverse_of_regular_matrices) {
    expect_elements(matrix2_t(2.0, 0.0, 0.0, 4.0).inverse(), 0.5, 0.0, 0.0, 0.25);
    // det = (1+i)(4-i) - 6 = -1 + 3i; the inverse by hand is [[4-i, -2], [-3, 1+i]] / det.
    const matrix2_t a(c(1, 1), 2.0, 3.0, c(4, -1));
    const c det(-1.0, 3.0);
    expect_elements(a.inverse(), c(4, -1) / det, -2.0 / det, -3.0 / det, c(1, 1) / det, 4 * eps);
    // Twice the tolerance, since the product adds its own rounding to that of the inverse.
    expect_elements(a * a.inverse(), 1.0, 0.0, 0.0, 1.0, 8 * eps);
}

TEST(transfer_matrix, singular_inverse_is_guarded) {
    // det 0 with Frobenius norm 2: det becomes 2 * eps.
    const double q = 1.0 / (2.0 * eps);
    expect_elements(matrix2_t(1.0, 1.0, 1.0, 1.0).inverse(), q, -q, -q, q, 4 * eps * q);
    EXPECT_NEAR(q, 2.2518e15, 1e11);
    // det = 1e-300 i is raised to modulus eps (norm 1 up to rounding) and keeps its phase.
    const matrix2_t tiny(1.0, 0.0, 0.0, c(0.0, 1e-300));
    // With det raised to i eps, a11 is 1 / (i eps) = -i / eps, about 4.5e15 in modulus, where
    // doubles lie 0.5 to 1 apart; hence a tolerance of 4. a00 is 1e-300 i / (i eps), in which the
    // phases cancel.
    const matrix2_t inverse = tiny.inverse();
    EXPECT_LE(std::abs(inverse.a11() - c(0.0, -1.0 / eps)), 4.0);
    EXPECT_LE(std::abs(inverse.a00() - c(1e-300 / eps, 0.0)), 1e-299);
    // A zero matrix has norm 0, so the floor is 0 as well and the division leaves no finite
    // element.
    const matrix2_t zero = matrix2_t().inverse();
    for (const c& element : {zero.a00(), zero.a01(), zero.a10(), zero.a11()})
        EXPECT_FALSE(std::isfinite(element.real()) && std::isfinite(element.imag())) << element;
}

}  // namespace
