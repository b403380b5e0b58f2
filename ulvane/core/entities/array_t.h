#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ulvane/core/entities/array_storage.h"
#include "ulvane/core/serialization/record_of.h"

namespace ulvane::core {

template <class T>
struct array_delete;

// Deleter of array storage: frees what the array allocated, leaves a viewed buffer alone. Strings
// were made by new[]; the other elements live in raw array storage, of which `mapped_bytes` says
// how it was taken.
template <class T>
struct array_delete<T[]> {
    bool view = false;
    std::size_t mapped_bytes = 0;
    void operator()(T* p) const {
        if (view) return;
        if constexpr (std::is_trivially_copyable_v<T>)
            free_array_storage({p, mapped_bytes});
        else
            delete[] p;
    }
};

// Numbers, complex values, flags or strings over shared storage with a rows x cols shape. Copies share
// the elements; `copy` makes them independent. A view wraps a buffer owned elsewhere
// and must not outlive it.
template <class T>
class array_t {
public:
    // n elements: strings empty, every other element unspecified until it is written.
    explicit array_t(std::size_t n = 0);
    array_t(const array_t& other) = default;
    array_t(array_t&& other) noexcept;
    array_t& operator=(const array_t& other) = default;
    array_t& operator=(array_t&& other) noexcept;
    virtual ~array_t() = default;

    // A view over p; the array never frees it.
    static array_t make_from_buffer(std::size_t n, T* p);
    // Every element equal to value; n must not be 0.
    static array_t make_filled(std::size_t n, const T& value);
    static array_t make_from_vector(const std::vector<T>& values);

    std::size_t size() const { return m_size; }
    std::size_t rows() const { return m_rows; }
    std::size_t cols() const { return m_cols; }
    bool empty() const { return m_size == 0; }
    T* data() const { return m_data.get(); }
    // Whether the elements are a buffer owned elsewhere (make_from_buffer).
    bool is_view() const;
    T* begin() const { return m_data.get(); }
    T* end() const { return m_data.get() + m_size; }
    T& operator[](std::size_t i) const { return m_data.get()[i]; }

    // Checked access.
    T& at(std::size_t i) const;
    void set_at(std::size_t i, const T& value) const;

    void set_shape(std::size_t rows, std::size_t cols);
    // Element-wise copy of other's elements into this array's own storage.
    void copy(const array_t& other) const;
    void fill(const T& value) const;
    // New owning storage of n elements; size and shape are left to the caller.
    void allocate(std::size_t n);
    // Sets size and shape together (1 x n), as a loader or allocator's caller does.
    void set_size(std::size_t n) { m_size = n, m_rows = 1, m_cols = n; }

private:
    static std::shared_ptr<T> own(std::size_t n);

    std::shared_ptr<T> m_data;
    std::size_t m_size = 0;
    std::size_t m_rows = 1;
    std::size_t m_cols = 0;
};

extern template class array_t<double>;
extern template class array_t<int>;
extern template class array_t<bool>;
extern template class array_t<std::size_t>;
extern template class array_t<std::string>;
extern template class array_t<std::complex<double>>;

}  // namespace ulvane::core

// The array record, written in place (not through a pointer record).
namespace ulvane::core::serialization {

// Class version (first time), element count, rows, columns (three u64), then the elements:
// one block of raw values, or u64-prefixed strings. A complex array's record is that of the real
// array of its pairs, rows x 2 cols. A loaded array owns its storage.
template <class T>
void save_array_t(output_archive_t& ar, const array_t<T>& array);
template <class T>
void load_array_t(input_archive_t& ar, array_t<T>& array);

// An array that other arrays of the archive may share (a pickle's): the pointer id of its
// elements (0 for none), then, unless the id refers back to elements already read, the array
// record. Arrays alike in storage, size and shape share one id, and their elements once loaded;
// an array over the storage of another with a size or shape of its own is written in full.
template <class T>
void save_shared_array(output_archive_t& ar, const array_t<T>& array);
template <class T>
void load_shared_array(input_archive_t& ar, array_t<T>& array);

template <class T>
struct record_of<array_t<T>> : record_by<save_array_t<T>, load_array_t<T>> {};

}  // namespace ulvane::core::serialization
