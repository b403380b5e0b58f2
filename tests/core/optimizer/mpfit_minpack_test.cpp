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
    // R^T R = P^T A^T A P: R's strict upper triangle stands above the Householder vectors.
    const auto r = [&](std::size_t i, std::size_t j) {
        return i == j ? serial.rdiag[j] : i < j ? serial.a[i + j * m] : 0.0;
    };
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t l = k; l < n; ++l) {
            long double gram = 0, rr = 0;
            for (std::size_t i = 0; i < m; ++i)
                gram += static_cast<long double>(a[i + serial.ipvt[k] * m]) * a[i + serial.ipvt[l] * m];
            for (std::size_t i = 0; i < n; ++i) rr += static_cast<long double>(r(i, k)) * r(i, l);
            const double scale = serial.acnorm[serial.ipvt[k]] * serial.acnorm[serial.ipvt[l]];
            EXPECT_NEAR(static_cast<double>(rr), static_cast<double>(gram), 1e-12 * scale) << k << ", " << l;
        }
    for (std::size_t j = 0; j < n; ++j) {
        long double norm = 0;
        for (std::size_t i = 0; i < m; ++i) norm += static_cast<long double>(a[i + j * m]) * a[i + j * m];
        EXPECT_NEAR(serial.acnorm[j], std::sqrt(static_cast<double>(norm)), 1e-13 * serial.acnorm[j]);
    }
}

}  // namespace
