#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>

namespace ulvane::math {

template <class T, std::size_t Rows, std::size_t Cols>
class transfer_matrix_t;

// A 2x2 complex matrix, row-major (a00, a01, a10, a11): the transfer and scattering matrices of
// the layer calculators and the spin-space operators of the polarised ones. A plain value of fixed
// size, made and combined in the innermost loops.
template <class T>
class transfer_matrix_t<T, 2, 2> {
public:
    constexpr transfer_matrix_t() = default;
    constexpr transfer_matrix_t(T a00, T a01, T a10, T a11) : m_a00(a00), m_a01(a01), m_a10(a10), m_a11(a11) {}
    constexpr transfer_matrix_t(const transfer_matrix_t&) = default;
    constexpr transfer_matrix_t& operator=(const transfer_matrix_t&) = default;
    constexpr virtual ~transfer_matrix_t() = default;

    static constexpr transfer_matrix_t identity() { return {T(1), T(0), T(0), T(1)}; }

    // The spin-space operator u (I + n·σ)/2 + v (I − n·σ)/2 of a real 3-vector n, with
    // n·σ = [[nz, nx − i ny], [nx + i ny, −nz]]: eigenvalue u along +n and v along −n for a unit
    // n, (u + v)/2 times the identity for n = 0. For complex T only.
    static transfer_matrix_t from_spin_eigenvalues(T u, T v, const std::array<double, 3>& n) {
        const T half_difference = (u - v) / 2.0;
        return {((1.0 + n[2]) * u + (1.0 - n[2]) * v) / 2.0, T(n[0], -n[1]) * half_difference,
                T(n[0], n[1]) * half_difference, ((1.0 - n[2]) * u + (1.0 + n[2]) * v) / 2.0};
    }

    constexpr const T& a00() const { return m_a00; }
    constexpr const T& a01() const { return m_a01; }
    constexpr const T& a10() const { return m_a10; }
    constexpr const T& a11() const { return m_a11; }

    // The ordinary matrix product this · b.
    transfer_matrix_t operator*(const transfer_matrix_t& b) const {
        return {m_a00 * b.m_a00 + m_a01 * b.m_a10, m_a00 * b.m_a01 + m_a01 * b.m_a11, m_a10 * b.m_a00 + m_a11 * b.m_a10,
                m_a10 * b.m_a01 + m_a11 * b.m_a11};
    }

    // The inverse through the determinant. A numerically singular matrix that is not zero (|det|
    // below 2^-52 times the Frobenius norm) has its determinant raised to that floor, keeping its
    // phase, so that its inverse is finite and very large instead of overflowing; the zero matrix
    // keeps det = 0 and gets non-finite elements.
    transfer_matrix_t inverse() const {
        T det = m_a00 * m_a11 - m_a01 * m_a10;
        const double norm = std::sqrt(std::norm(m_a00) + std::norm(m_a01) + std::norm(m_a10) + std::norm(m_a11));
        const double floor = norm * 2.220446049250313e-16;
        const double size = std::abs(det);
        if (size < floor && norm > 0.0) det = size > 0.0 ? det * (floor / size) : T(floor);
        const T q = T(1) / det;
        return {q * m_a11, -q * m_a01, -q * m_a10, q * m_a00};
    }

private:
    T m_a00{};
    T m_a01{};
    T m_a10{};
    T m_a11{};
};

using matrix2_t = transfer_matrix_t<std::complex<double>, 2, 2>;

// Constant zero and identity matrices; the calculators build their own.
extern const matrix2_t zero_matrix2;
extern const matrix2_t identity_matrix2;

extern template class transfer_matrix_t<std::complex<double>, 2, 2>;

}  // namespace ulvane::math
