#pragma once

#include <cmath>
#include <cstddef>

// The linear algebra of the least-squares core, after MINPACK-1: matrices column after column
// with leading dimension ld, norms by mpfit_enorm, pivot indices from 0.
namespace ulvane::core::optimizer {

// The MINPACK machine precision of the core, and the smallest normal double.
inline constexpr double mpfit_epsilon = 2.220446e-16;
inline constexpr double mpfit_dwarf = 2.2250739e-308;

// Calls body with a function that gives x / divisor. It multiplies by the inverse of the divisor,
// since the loops that take it would spend more on a division per element than on the rest of
// their work and the quotients differ in their last bit at most, unless that inverse overflows (a
// divisor below 5.6e-309): then it divides.
template <class Body>
void mpfit_with_quotient(double divisor, Body&& body) {
    const double inverse = 1.0 / divisor;
    if (std::isfinite(inverse))
        body([inverse](double x) { return x * inverse; });
    else
        body([divisor](double x) { return x / divisor; });
}

// QR factorisation of the m x n matrix a with column pivoting: a receives the Householder vectors
// and the strict upper triangle of R, rdiag the diagonal of R, acnorm the column norms of a, and
// ipvt the pivot order. wa holds n doubles of scratch space.
void mpfit_qrfac(std::size_t m, std::size_t n, double* a, std::size_t lda, std::size_t* ipvt, double* rdiag,
                 double* acnorm, double* wa);

// Solves the least-squares problem [R; D P^T] x = [qtb; 0] for the upper triangle R of r, the
// permutation ipvt and the diagonal diag, singular systems in the least-squares sense. sdiag
// receives the diagonal of the triangular factor of the augmented system; wa holds n doubles.
void mpfit_qrsolv(std::size_t n, double* r, std::size_t ldr, const std::size_t* ipvt, const double* diag,
                  const double* qtb, double* x, double* sdiag, double* wa);

// The Levenberg-Marquardt parameter par for the step bound delta and its step x (at most ten
// iterations); wa1 and wa2 hold n doubles.
void mpfit_lmpar(std::size_t n, double* r, std::size_t ldr, const std::size_t* ipvt, const double* diag,
                 const double* qtb, double delta, double& par, double* x, double* sdiag, double* wa1, double* wa2);

// Replaces the leading n x n block of r (the R of mpfit_qrfac) by the covariance (J^T J)^-1 in
// parameter order. The rank ends at the first k with |r_kk| <= tol |r_00|; rows and columns past
// it are zero. wa holds n doubles.
void mpfit_covar(std::size_t n, double* r, std::size_t ldr, const std::size_t* ipvt, double tol, double* wa);

}  // namespace ulvane::core::optimizer
