// The QR factorisation of a matrix tall enough for its column passes to go in pieces: the same
// bit for bit on a pool as on one thread, and a factorisation of the matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "support/pool_piece_runner.h"
#include "ulvane/core/optimizer/mpfit_minpack.h"

namespace {

namespace op = ulvane::core::optimizer;
namespace mt = ulvane::math;

struct qr_t {
    std::vector<double> a, rdiag, acnorm;
    std::vector<std::size_t> ipvt;
    bool operator==(const qr_t&) const = default;
};

qr_t factorize(std::vector<double> a, std::size_t m, std::size_t n) {
    qr_t qr{std::move(a), std::vector<double>(n), std::vector<double>(n), std::vector<std::size_t>(n)};
    std::vector<double> wa(n);
    op::mpfit_qrfac(m, n, qr.a.data(), m, qr.ipvt.data(), qr.rdiag.data(), qr.acnorm.data(), wa.data());
    return qr;
}

// R^T R = P^T A^T A P within gram_tol of the column norms' products, R's strict upper triangle
// standing above the Householder vectors, and the column norms those of A within norm_tol. The
// sums go in long double, where the squares of the smallest doubles are still far from 0.
void expect_factors(const std::vector<double>& a, std::size_t m, std::size_t n, const qr_t& qr, double gram_tol,
                    double norm_tol) {
    using wide = long double;
    const auto r = [&](std::size_t i, std::size_t j) { return i == j ? qr.rdiag[j] : i < j ? qr.a[i + j * m] : 0.0; };
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t l = k; l < n; ++l) {
            wide gram = 0, rr = 0;
            for (std::size_t i = 0; i < m; ++i)
                gram += static_cast<wide>(a[i + qr.ipvt[k] * m]) * a[i + qr.ipvt[l] * m];
            for (std::size_t i = 0; i < n; ++i) rr += static_cast<wide>(r(i, k)) * r(i, l);
            const wide scale = static_cast<wide>(qr.acnorm[qr.ipvt[k]]) * qr.acnorm[qr.ipvt[l]];
            EXPECT_LE(std::abs(rr - gram), gram_tol * scale) << k << ", " << l;
        }
    for (std::size_t j = 0; j < n; ++j) {
        wide norm = 0;
        for (std::size_t i = 0; i < m; ++i) norm += static_cast<wide>(a[i + j * m]) * a[i + j * m];
        EXPECT_NEAR(qr.acnorm[j], static_cast<double>(std::sqrt(norm)), norm_tol * qr.acnorm[j]);
    }
}

// The Jacobian columns of a exp(-k x) + c at a = 3, k = 0.4 over 40009 points in [0, 10), in an
// order that the pivoting changes.
TEST(mpfit_qrfac, a_tall_matrix_factors_the_same_on_a_pool_and_r_gives_its_gram_matrix) {
    const std::size_t m = 40009, n = 3;
    std::vector<double> a(m * n);
    for (std::size_t i = 0; i < m; ++i) {
        const double x = 10.0 * static_cast<double>(i) / static_cast<double>(m);
        a[i] = 1.0;
        a[i + m] = std::exp(-0.4 * x);
        a[i + 2 * m] = -3.0 * x * std::exp(-0.4 * x);
    }
    const qr_t serial = factorize(a, m, n);
    for (const std::size_t workers : {std::size_t{2}, std::size_t{5}}) {
        pool_piece_runner runner(workers);
        const mt::mpfit_piece_runner_scope scope(&runner);
        EXPECT_TRUE(factorize(a, m, n) == serial) << workers << " workers";
        EXPECT_GT(runner.jobs(), 0u);
    }
    expect_factors(a, m, n, serial, 1e-12, 1e-13);
}

// A column whose norm is so small that its inverse overflows: the Jacobian column of a parameter
// with hardly any influence, here 1e-310 times a column of order 1, next to one of order 1.
TEST(mpfit_qrfac, a_column_too_small_to_invert_still_factors) {
    const std::size_t m = 3, n = 2;
    const std::vector<double> a{1.0, 2.0, 2.0, 3e-310, 1e-310, 2e-310};
    const qr_t qr = factorize(a, m, n);
    for (const double v : qr.a) EXPECT_TRUE(std::isfinite(v)) << v;
    for (const double v : qr.rdiag) EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_EQ(qr.ipvt, (std::vector<std::size_t>{0, 1}));
    expect_factors(a, m, n, qr, 1e-12, 1e-13);
    // What is left of the small column beside the first: its component orthogonal to (1, 2, 2).
    const double along = (3.0 + 2.0 + 4.0) / 9.0;
    const double rest = std::hypot(3.0 - along, 1.0 - 2.0 * along, 2.0 - 2.0 * along) * 1e-310;
    EXPECT_NEAR(std::abs(qr.rdiag[1]), rest, 1e-6 * rest);
}

}  // namespace
