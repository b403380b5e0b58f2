/*
 * Holds two components that are zero unless given and can be read but not set singly, so a value
 * changes only by assigning a whole vector.
 */
#pragma once

#include <complex>
#include <cstddef>

namespace ulvane::math {

template <class T, std::size_t N>
class vector_t;

// A complex 2-vector beside the 2x2 matrices; it carries no arithmetic.
template <class T>
class vector_t<T, 2> {
public:
    constexpr vector_t() = default;
    constexpr vector_t(T v0, T v1) : m_v0(v0), m_v1(v1) {}
    constexpr vector_t(const vector_t&) = default;
    constexpr vector_t& operator=(const vector_t&) = default;
    constexpr virtual ~vector_t() = default;

    constexpr const T& v0() const { return m_v0; }
    constexpr const T& v1() const { return m_v1; }

private:
    T m_v0{};
    T m_v1{};
};

using vector2_t = vector_t<std::complex<double>, 2>;

extern const vector2_t zero_vector2;

// Files that include this header rely on one explicit instantiation elsewhere.
extern template class vector_t<std::complex<double>, 2>;

}  // namespace ulvane::math
