#include "ulvane/core/optimizer/mpfit_minpack.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "ulvane/math/mpfit_enorm.h"
#include "ulvane/math/mpfit_row_pieces.h"
#include "ulvane/math/mpfit_vector_loops.h"

namespace ulvane::core::optimizer {

namespace {

// The Givens rotation that eliminates b against a, by the half-angle formulas of MINPACK.
std::pair<double, double> givens(double a, double b) {
    if (std::abs(a) < std::abs(b)) {
        const double cotan = a / b;
        const double sin = 0.5 / std::sqrt(0.25 + 0.25 * cotan * cotan);
        return {sin * cotan, sin};
    }
    const double tan = b / a;
    const double cos = 0.5 / std::sqrt(0.25 + 0.25 * tan * tan);
    return {cos, cos * tan};
}

// Moves the largest remaining column norm to position j.
void pivot(std::size_t m, std::size_t n, std::size_t j, double* a, std::size_t lda, std::size_t* ipvt, double* rdiag,
           double* wa) {
    std::size_t kmax = j;
    for (std::size_t k = j; k < n; ++k)
        if (rdiag[k] > rdiag[kmax]) kmax = k;
    if (kmax == j) return;
    double* const aj = a + j * lda;
    double* const ak = a + kmax * lda;
    math::mpfit_for_each_row(0, m, [aj, ak](std::size_t i) { std::swap(aj[i], ak[i]); });
    rdiag[kmax] = rdiag[j];
    wa[kmax] = wa[j];
    std::swap(ipvt[j], ipvt[kmax]);
}

// Solves R^T y = b in place for the leading n x n upper triangle of r, column j of R scaled by
// 1 / divisor[j].
void solve_transposed(std::size_t n, const double* r, std::size_t ldr, const double* divisor, double* b) {
    for (std::size_t j = 0; j < n; ++j) {
        double sum = 0.0;
        for (std::size_t i = 0; i < j; ++i) sum += r[i + j * ldr] * b[i];
        b[j] = (b[j] - sum) / divisor[j];
    }
}

// The square sums of the n columns of a, in one pass over their m rows.
std::vector<math::mpfit_square_sum> column_square_sums(std::size_t m, std::size_t n, const double* a, std::size_t lda) {
    std::vector<math::mpfit_square_sum> sums(n);
    math::mpfit_reduce_row_pieces_into(
        m, n,
        [a, n, lda](std::size_t first, std::size_t count, math::mpfit_square_sum* out) {
            for (std::size_t j = 0; j < n; ++j) out[j] = math::mpfit_piece_sum_of_squares(count, a + j * lda + first);
        },
        math::mpfit_add_square_sums, sums.data());
    return sums;
}

// Householder step j in two passes over rows j to m of the columns from j on. The first divides
// column j by `norm`, adds one to its diagonal element and takes its dot products with the later
// columns into dots[k - j - 1]. A norm whose inverse overflows is that of a parameter with hardly
// any influence.
void scale_and_dot(std::size_t m, std::size_t n, std::size_t j, double* a, std::size_t lda, double norm, double* dots) {
    double* const aj = a + j * lda + j;
    mpfit_with_quotient(norm, [&](auto quotient) {
        math::mpfit_reduce_row_pieces_into(
            m - j, n - j - 1,
            [=](std::size_t first, std::size_t count, double* out) {
                double* const column = aj + first;
                // A local copy, which the stores into the column cannot alias.
                const auto divide = quotient;
                for (std::size_t i = 0; i < count; ++i) column[i] = divide(column[i]);
                if (first == 0) column[0] += 1.0;
                for (std::size_t k = j + 1; k < n; ++k)
                    out[k - j - 1] = math::mpfit_piece_dot(count, column, a + k * lda + j + first);
            },
            std::plus<>(), dots);
    });
}

// The second takes multiples[k - j - 1] times column j from every later column k.
void subtract_multiples(std::size_t m, std::size_t n, std::size_t j, double* a, std::size_t lda,
                        const double* multiples) {
    const double* const aj = a + j * lda + j;
    math::mpfit_for_each_row_piece(m - j, [=](std::size_t first, std::size_t count) {
        const double* const column = aj + first;
        for (std::size_t k = j + 1; k < n; ++k) {
            double* const ak = a + k * lda + j + first;
            const double multiple = multiples[k - j - 1];
            for (std::size_t i = 0; i < count; ++i) ak[i] -= multiple * column[i];
        }
    });
}

}  // namespace

void mpfit_qrfac(std::size_t m, std::size_t n, double* a, std::size_t lda, std::size_t* ipvt, double* rdiag,
                 double* acnorm, double* wa) {
    const std::vector<math::mpfit_square_sum> squares = column_square_sums(m, n, a, lda);
    for (std::size_t j = 0; j < n; ++j) {
        acnorm[j] = math::mpfit_enorm(m, &a[j * lda], squares[j]);
        rdiag[j] = wa[j] = acnorm[j];
        ipvt[j] = j;
    }
    std::vector<double> multiples(n);
    const std::size_t minmn = std::min(m, n);
    for (std::size_t j = 0; j < minmn; ++j) {
        pivot(m, n, j, a, lda, ipvt, rdiag, wa);
        double* aj = &a[j * lda];
        double ajnorm = math::mpfit_enorm(m - j, &aj[j]);
        if (ajnorm != 0.0) {
            if (aj[j] < 0.0) ajnorm = -ajnorm;
            scale_and_dot(m, n, j, a, lda, ajnorm, multiples.data());
            for (std::size_t k = j + 1; k < n; ++k) multiples[k - j - 1] /= aj[j];
            subtract_multiples(m, n, j, a, lda, multiples.data());
            for (std::size_t k = j + 1; k < n; ++k) {
                if (rdiag[k] == 0.0) continue;
                const double ratio = a[j + k * lda] / rdiag[k];
                rdiag[k] *= std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
                const double downdate = rdiag[k] / wa[k];
                if (0.05 * downdate * downdate <= mpfit_epsilon) {
                    rdiag[k] = math::mpfit_enorm(m - j - 1, &a[j + 1 + k * lda]);
                    wa[k] = rdiag[k];
                }
            }
        }
        rdiag[j] = -ajnorm;
    }
}

void mpfit_qrsolv(std::size_t n, double* r, std::size_t ldr, const std::size_t* ipvt, const double* diag,
                  const double* qtb, double* x, double* sdiag, double* wa) {
    // Keep the diagonal of R in x and copy R^T below the diagonal.
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = j; i < n; ++i) r[i + j * ldr] = r[j + i * ldr];
        x[j] = r[j + j * ldr];
        wa[j] = qtb[j];
    }
    // Eliminate the diagonal matrix D row by row with Givens rotations.
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t l = ipvt[j];
        if (diag[l] != 0.0) {
            std::fill(sdiag + j, sdiag + n, 0.0);
            sdiag[j] = diag[l];
            double qtbpj = 0.0;
            for (std::size_t k = j; k < n; ++k) {
                if (sdiag[k] == 0.0) continue;
                const auto [cos, sin] = givens(r[k + k * ldr], sdiag[k]);
                r[k + k * ldr] = cos * r[k + k * ldr] + sin * sdiag[k];
                const double temp = cos * wa[k] + sin * qtbpj;
                qtbpj = -sin * wa[k] + cos * qtbpj;
                wa[k] = temp;
                for (std::size_t i = k + 1; i < n; ++i) {
                    const double rik = cos * r[i + k * ldr] + sin * sdiag[i];
                    sdiag[i] = -sin * r[i + k * ldr] + cos * sdiag[i];
                    r[i + k * ldr] = rik;
                }
            }
        }
        sdiag[j] = r[j + j * ldr];
        r[j + j * ldr] = x[j];
    }
    // Back substitution; a singular system keeps its first nsing components.
    std::size_t nsing = n;
    for (std::size_t j = 0; j < n; ++j) {
        if (sdiag[j] == 0.0 && nsing == n) nsing = j;
        if (nsing < n) wa[j] = 0.0;
    }
    for (std::size_t k = nsing; k-- > 0;) {
        double sum = 0.0;
        for (std::size_t i = k + 1; i < nsing; ++i) sum += r[i + k * ldr] * wa[i];
        wa[k] = (wa[k] - sum) / sdiag[k];
    }
    for (std::size_t j = 0; j < n; ++j) x[ipvt[j]] = wa[j];
}

void mpfit_lmpar(std::size_t n, double* r, std::size_t ldr, const std::size_t* ipvt, const double* diag,
                 const double* qtb, double delta, double& par, double* x, double* sdiag, double* wa1, double* wa2) {
    // The Gauss-Newton direction, least squares where R is singular.
    std::size_t nsing = n;
    for (std::size_t j = 0; j < n; ++j) {
        wa1[j] = qtb[j];
        if (r[j + j * ldr] == 0.0 && nsing == n) nsing = j;
        if (nsing < n) wa1[j] = 0.0;
    }
    for (std::size_t j = nsing; j-- > 0;) {
        wa1[j] /= r[j + j * ldr];
        const double temp = wa1[j];
        for (std::size_t i = 0; i < j; ++i) wa1[i] -= r[i + j * ldr] * temp;
    }
    for (std::size_t j = 0; j < n; ++j) x[ipvt[j]] = wa1[j];

    for (std::size_t j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
    double dxnorm = math::mpfit_enorm(n, wa2);
    double fp = dxnorm - delta;
    if (fp <= 0.1 * delta) {
        par = 0.0;
        return;
    }
    // Lower bound: a Newton step, when the Jacobian has full rank.
    double parl = 0.0;
    if (nsing >= n) {
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (std::size_t j = 0; j < n; ++j) sdiag[j] = r[j + j * ldr];
        solve_transposed(n, r, ldr, sdiag, wa1);
        const double temp = math::mpfit_enorm(n, wa1);
        parl = ((fp / delta) / temp) / temp;
    }
    // Upper bound from the scaled gradient.
    for (std::size_t j = 0; j < n; ++j) {
        double sum = 0.0;
        for (std::size_t i = 0; i <= j; ++i) sum += r[i + j * ldr] * qtb[i];
        wa1[j] = sum / diag[ipvt[j]];
    }
    const double gnorm = math::mpfit_enorm(n, wa1);
    double paru = gnorm / delta;
    if (paru == 0.0) paru = mpfit_dwarf / std::min(delta, 0.1);
    par = std::min(std::max(par, parl), paru);
    if (par == 0.0) par = gnorm / dxnorm;

    for (int iter = 1;; ++iter) {
        if (par == 0.0) par = std::max(mpfit_dwarf, 0.001 * paru);
        const double root = std::sqrt(par);
        for (std::size_t j = 0; j < n; ++j) wa1[j] = root * diag[j];
        mpfit_qrsolv(n, r, ldr, ipvt, wa1, qtb, x, sdiag, wa2);
        for (std::size_t j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
        dxnorm = math::mpfit_enorm(n, wa2);
        const double previous = fp;
        fp = dxnorm - delta;
        if (std::abs(fp) <= 0.1 * delta || (parl == 0.0 && fp <= previous && previous < 0.0) || iter == 10) return;
        // Newton correction.
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (std::size_t j = 0; j < n; ++j) {
            wa1[j] /= sdiag[j];
            const double temp = wa1[j];
            for (std::size_t i = j + 1; i < n; ++i) wa1[i] -= r[i + j * ldr] * temp;
        }
        const double temp = math::mpfit_enorm(n, wa1);
        const double parc = ((fp / delta) / temp) / temp;
        if (fp > 0.0) parl = std::max(parl, par);
        if (fp < 0.0) paru = std::min(paru, par);
        par = std::max(parl, par + parc);
    }
}

void mpfit_covar(std::size_t n, double* r, std::size_t ldr, const std::size_t* ipvt, double tol, double* wa) {
    if (n == 0) return;
    // The inverse of R in the full upper triangle, up to the numerical rank.
    const double tolr = tol * std::abs(r[0]);
    std::size_t rank = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (std::abs(r[k + k * ldr]) <= tolr) break;
        r[k + k * ldr] = 1.0 / r[k + k * ldr];
        for (std::size_t j = 0; j < k; ++j) {
            const double temp = r[k + k * ldr] * r[j + k * ldr];
            r[j + k * ldr] = 0.0;
            for (std::size_t i = 0; i <= j; ++i) r[i + k * ldr] -= temp * r[i + j * ldr];
        }
        rank = k + 1;
    }
    // R^-1 R^-T in the upper triangle.
    for (std::size_t k = 0; k < rank; ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            const double temp = r[j + k * ldr];
            for (std::size_t i = 0; i <= j; ++i) r[i + j * ldr] += temp * r[i + k * ldr];
        }
        const double temp = r[k + k * ldr];
        for (std::size_t i = 0; i <= k; ++i) r[i + k * ldr] *= temp;
    }
    // Undo the pivoting into the lower triangle and wa.
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t jj = ipvt[j];
        const bool singular = j >= rank;
        for (std::size_t i = 0; i <= j; ++i) {
            if (singular) r[i + j * ldr] = 0.0;
            const std::size_t ii = ipvt[i];
            if (ii > jj) r[ii + jj * ldr] = r[i + j * ldr];
            if (ii < jj) r[jj + ii * ldr] = r[i + j * ldr];
        }
        wa[jj] = r[j + j * ldr];
    }
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i <= j; ++i) r[i + j * ldr] = r[j + i * ldr];
        r[j + j * ldr] = wa[j];
    }
}

}  // namespace ulvane::core::optimizer
