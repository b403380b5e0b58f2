#include "ulvane/core/entities/array_t.h"

#include <algorithm>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core {

namespace {

constexpr const char* zero_size_message = "operation is not allowed on zero size array";

}  // namespace

template <class T>
std::shared_ptr<T> array_t<T>::own(std::size_t n) {
    // Scalars are left uninitialised, strings start empty.
    return std::shared_ptr<T>(new T[n], array_delete<T[]>{false});
}

template <class T>
array_t<T>::array_t(std::size_t n) : m_size(n), m_rows(1), m_cols(n) {
    if (n > 0) m_data = own(n);
}

template <class T>
array_t<T>::array_t(array_t&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(other.m_size), m_rows(other.m_rows), m_cols(other.m_cols) {
    other.m_size = other.m_rows = other.m_cols = 0;
}

template <class T>
array_t<T>& array_t<T>::operator=(array_t&& other) noexcept {
    if (this == &other) return *this;
    m_data = std::move(other.m_data);
    m_size = other.m_size;
    m_rows = other.m_rows;
    m_cols = other.m_cols;
    other.m_size = other.m_rows = other.m_cols = 0;
    return *this;
}

template <class T>
array_t<T> array_t<T>::make_from_buffer(std::size_t n, T* p) {
    throw_ulvane_exc_unless(p != nullptr, "array_t: nullptr is not allowed");
    array_t result;
    result.m_data = std::shared_ptr<T>(p, array_delete<T[]>{true});
    result.set_size(n);
    return result;
}

template <class T>
array_t<T> array_t<T>::make_filled(std::size_t n, const T& value) {
    throw_ulvane_exc_unless(n > 0, zero_size_message);
    array_t result(n);
    std::fill_n(result.data(), n, value);
    return result;
}

template <class T>
array_t<T> array_t<T>::make_from_vector(const std::vector<T>& values) {
    array_t result(values.size());
    std::copy(values.begin(), values.end(), result.data());
    return result;
}

template <class T>
T& array_t<T>::at(std::size_t i) const {
    throw_ulvane_exc_unless(i < m_size, "out of range array_t::at");
    return m_data.get()[i];
}

template <class T>
void array_t<T>::set_at(std::size_t i, const T& value) const {
    at(i) = value;
}

template <class T>
void array_t<T>::set_shape(std::size_t rows, std::size_t cols) {
    std::size_t product = 0;
    const bool overflow = __builtin_mul_overflow(rows, cols, &product);
    throw_ulvane_exc_unless(!overflow && product == m_size,
                            "attempt to set the wrong shape, the number of rows and columns doesn't "
                            "correspond to the size");
    m_rows = rows;
    m_cols = cols;
}

template <class T>
void array_t<T>::copy(const array_t& other) const {
    throw_ulvane_exc_unless(other.m_size == m_size, "copy: array size mismatch");
    if (m_size > 0) std::copy_n(other.data(), m_size, data());
}

template <class T>
void array_t<T>::fill(const T& value) const {
    throw_ulvane_exc_unless(m_size > 0, zero_size_message);
    std::fill_n(data(), m_size, value);
}

template <class T>
void array_t<T>::allocate(std::size_t n) {
    m_data = n > 0 ? own(n) : nullptr;
}

template class array_t<double>;
template class array_t<int>;
template class array_t<bool>;
template class array_t<std::size_t>;
template class array_t<std::string>;
template class array_t<std::complex<double>>;

}  // namespace ulvane::core
