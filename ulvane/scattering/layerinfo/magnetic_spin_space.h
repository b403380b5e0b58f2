#pragma once

#include <array>
#include <cmath>
#include <complex>

#include "ulvane/math/transfer_matrix_t.h"

namespace ulvane::math {

// Element-wise sum and difference of spin-space operators (beside the matrix type, so that
// argument-dependent lookup finds them).
inline matrix2_t operator+(const matrix2_t& a, const matrix2_t& b) {
    return {a.a00() + b.a00(), a.a01() + b.a01(), a.a10() + b.a10(), a.a11() + b.a11()};
}

inline matrix2_t operator-(const matrix2_t& a, const matrix2_t& b) {
    return {a.a00() - b.a00(), a.a01() - b.a01(), a.a10() - b.a10(), a.a11() - b.a11()};
}

}  // namespace ulvane::math

// The spin-space arithmetic of the polarised calculators. A 2x2 matrix acts on a spinor whose
// first component is the up (+) state and whose second the down (−) state, in a fixed basis; for a
// real vector n, n·σ = [[nz, nx − i ny], [nx + i ny, −nz]].
namespace ulvane::scattering::reflectivity {

using spin_matrix_t = math::matrix2_t;
using spin_vector_t = std::array<double, 3>;

// 2^-52: below it a length, a cosine or a magnetic SLD counts as zero.
inline constexpr double spin_epsilon = 2.220446049250313e-16;

inline double dot(const spin_vector_t& a, const spin_vector_t& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double length(const spin_vector_t& a) { return std::sqrt(dot(a, a)); }
inline spin_vector_t scaled(const spin_vector_t& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }

// −1 for x < 0, +1 otherwise (a NaN included).
inline int spin_sign(double x) { return x < 0.0 ? -1 : 1; }

inline spin_matrix_t spin_identity() { return spin_matrix_t::identity(); }

// The conjugate transpose.
inline spin_matrix_t adjoint(const spin_matrix_t& a) {
    return {std::conj(a.a00()), std::conj(a.a10()), std::conj(a.a01()), std::conj(a.a11())};
}

inline std::complex<double> trace(const spin_matrix_t& a) { return a.a00() + a.a11(); }

// ρ(p) = (I + p·σ)/2: for a unit p the projector on the spin state along p, for p = P·Ĥ the
// density matrix of a beam of polarisation P along Ĥ (I/2 for P = 0).
inline spin_matrix_t density_matrix(const spin_vector_t& p) {
    return spin_matrix_t::from_spin_eigenvalues(1.0, 0.0, p);
}

// Re Tr[ρ_out · (M · (ρ_in · M†))]: the intensity that M carries from a beam of density matrix
// ρ_in into the state that ρ_out selects.
inline double spin_intensity(const spin_matrix_t& rho_out, const spin_matrix_t& m, const spin_matrix_t& rho_in) {
    return trace(rho_out * (m * (rho_in * adjoint(m)))).real();
}

// One element of M chosen by a row selector a and a column selector b: row 0 for a ≥ 0, row 1
// for a < 0, and the same for the column; 0 when a selector is not a number.
inline std::complex<double> spin_element(const spin_matrix_t& m, double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return 0.0;
    if (a >= 0.0) return b >= 0.0 ? m.a00() : m.a01();
    return b >= 0.0 ? m.a10() : m.a11();
}

}  // namespace ulvane::scattering::reflectivity
