/*
 * Implements reference-counted arrays and the archive records that store them. An array is a
 * handle of shared pointer, size and shape; copying it shares the elements, and the deleter stored
 * with the pointer knows whether and how to free them. Saving writes a header of three counts and
 * then the elements, and loading checks those counts against each other and against the bytes left
 * before it allocates. The shared variant puts a pointer id in front, so that arrays over the same
 * elements are written once and share storage again after loading.
 */
#include "ulvane/core/entities/array_t.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core {

namespace {

constexpr const char* zero_size_message = "operation is not allowed on zero size array";

}  // namespace

// Strings start empty. No other element is written: the first write to each page, by whoever fills
// the array (an evaluation's workers, each its own part), is what faults it in.
template <class T>
std::shared_ptr<T> array_t<T>::own(std::size_t n) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        // Keeps the byte count from wrapping: with 8-byte elements, n = 2^61 would multiply to 0
        // bytes and yield a tiny block for a huge array.
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        const array_storage_t storage = allocate_array_storage(n * sizeof(T));
        // Should the control block fail to allocate, shared_ptr hands the storage to the deleter.
        return std::shared_ptr<T>(static_cast<T*>(storage.data), array_delete<T[]>{false, storage.mapped_bytes});
    } else {
        // Strings need their constructors run, so they come from new[], which the deleter pairs
        // with delete[].
        return std::shared_ptr<T>(new T[n], array_delete<T[]>{false});
    }
}

template <class T>
array_t<T>::array_t(std::size_t n) : m_size(n), m_rows(1), m_cols(n) {
    // An empty array holds a null pointer and no deleter, with shape 1 x 0.
    if (n > 0) m_data = own(n);
}

template <class T>
array_t<T>::array_t(array_t&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(other.m_size), m_rows(other.m_rows), m_cols(other.m_cols) {
    // The pointer has left the source, so its counts must drop to 0 too, or it would claim
    // elements behind a null pointer.
    other.m_size = other.m_rows = other.m_cols = 0;
}

template <class T>
array_t<T>& array_t<T>::operator=(array_t&& other) noexcept {
    // Without this test a self-move would reach the zeroing below and lose its own size and shape.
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
    // The view flag makes the deleter do nothing, so copies of the view are counted as usual but
    // the last one leaves the buffer alone.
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
bool array_t<T>::is_view() const {
    // get_deleter gives null for a pointer without a deleter, so an empty array made without a
    // buffer is not a view.
    const auto* deleter = std::get_deleter<array_delete<T[]>>(m_data);
    return deleter && deleter->view;
}

template <class T>
T& array_t<T>::at(std::size_t i) const {
    throw_ulvane_exc_unless(i < m_size, "out of range array_t::at");
    return m_data.get()[i];
}

template <class T>
void array_t<T>::set_at(std::size_t i, const T& value) const {
    // Const applies to the handle, not the elements: the write shows in the copies that share this
    // storage.
    at(i) = value;
}

template <class T>
void array_t<T>::set_shape(std::size_t rows, std::size_t cols) {
    // The product is checked for overflow because 2^32 x 2^32 wraps to 0 and would otherwise pass
    // as a shape for an empty array.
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
    // Just the sizes must agree; the shape is neither compared nor taken over, so a 2 x 3 array
    // can be copied into a 3 x 2 one.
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
    // Other copies keep the old elements. Until the caller updates the size, size() and end()
    // still describe the previous storage.
    m_data = n > 0 ? own(n) : nullptr;
}

// The member bodies are visible in this source alone, so a new element type needs a line here as
// well as its extern declaration in the header.
template class array_t<double>;
template class array_t<int>;
template class array_t<bool>;
template class array_t<std::size_t>;
template class array_t<std::string>;
template class array_t<std::complex<double>>;

}  // namespace ulvane::core

namespace ulvane::core::serialization {

namespace {

// What an array record holds of each element: the element itself, or a complex value's two reals.
template <class T>
struct recorded_as {
    using type = T;
    static constexpr std::uint64_t per_element = 1;
};

template <>
struct recorded_as<std::complex<double>> {
    using type = double;
    static constexpr std::uint64_t per_element = 2;
};

template <class T>
using recorded_t = typename recorded_as<T>::type;

// A long run of an owning array's elements may go to the archive's block sink, which a copy of
// the array then keeps alive; a view's buffer belongs to someone else, who may free it first.
template <class T>
void save_elements(output_archive_t& ar, const array_t<T>& array) {
    const std::size_t bytes = array.size() * sizeof(T);
    if (array.is_view()) return ar.saveBinary(array.data(), bytes);
    ar.save_block(array.data(), bytes, [&array] {
        // The pointer owns a heap copy of the array, which holds a share of the storage, yet
        // points at the first element.
        return std::shared_ptr<const void>(std::make_shared<const array_t<T>>(array), array.data());
    });
}

// Overload resolution prefers this non-template for strings, whose raw bytes would be internal
// pointers rather than text.
void save_elements(output_archive_t& ar, const array_t<std::string>& array) {
    for (const auto& text : array) save_string(ar, text);
}

// The `count` recorded elements of an array record: numbers and flags as raw bytes, strings one
// by one.
template <class T>
array_t<T> load_elements(input_archive_t& ar, std::uint64_t count) {
    array_t<T> loaded;
    const auto make = [&](std::uint64_t n) {
        // n counts recorded elements, so 6 reals allocate 3 complex values.
        loaded = array_t<T>(n / recorded_as<T>::per_element);
        // A complex value is its two reals, real part first.
        return reinterpret_cast<recorded_t<T>*>(loaded.data());
    };
    if constexpr (std::is_same_v<T, std::string>) {
        load_in_runs<T>(ar, count, make, [&ar](std::string* first, std::uint64_t n) {
            for (std::uint64_t i = 0; i < n; ++i) load_string(ar, first[i]);
        });
    } else {
        load_raw_elements<recorded_t<T>>(ar, count, make);
        if constexpr (std::is_same_v<T, bool>) check_flag_bytes(loaded.data(), loaded.size());
    }
    return loaded;
}

// The least space one recorded element can take; for a string that is its u64 length prefix, with
// no text.
template <class T>
constexpr std::uint64_t min_element_bytes() {
    if constexpr (std::is_same_v<T, std::string>)
        return 8;
    else
        return sizeof(recorded_t<T>);
}

// The three header words of an array record.
struct array_header_t {
    std::uint64_t size = 0;
    std::uint64_t rows = 0;
    std::uint64_t cols = 0;
};

array_header_t load_three_words(input_archive_t& ar) {
    array_header_t header;
    load_value(ar, header.size);
    load_value(ar, header.rows);
    load_value(ar, header.cols);
    return header;
}

}  // namespace

template <class T>
void save_array_t(output_archive_t& ar, const array_t<T>& array) {
    constexpr std::uint64_t k = recorded_as<T>::per_element;
    // The version belongs to the recorded type, so a complex array shares that of the real array.
    // A 2 x 3 complex array is written as size 12, rows 2, columns 6.
    save_class_version<array_t<recorded_t<T>>>(ar);
    save_value(ar, static_cast<std::uint64_t>(array.size()) * k);
    save_value(ar, static_cast<std::uint64_t>(array.rows()));
    save_value(ar, static_cast<std::uint64_t>(array.cols()) * k);
    if (!array.empty()) save_elements(ar, array);
}

template <class T>
void load_array_t(input_archive_t& ar, array_t<T>& array) {
    constexpr std::uint64_t k = recorded_as<T>::per_element;
    load_class_version<array_t<recorded_t<T>>>(ar);
    const auto header = load_three_words(ar);
    std::uint64_t cells = 0;
    if (__builtin_mul_overflow(header.rows, header.cols, &cells) || cells != header.size)
        throw std::runtime_error("archive array of " + std::to_string(header.size) + " elements has shape " +
                                 std::to_string(header.rows) + " x " + std::to_string(header.cols));
    // The columns need their own test: 6 reals shaped 2 x 3 have an even size, yet each row would
    // split a pair.
    if (header.size % k != 0 || header.cols % k != 0)
        throw std::runtime_error("archive complex array of " + std::to_string(header.size) + " reals in " +
                                 std::to_string(header.cols) + " columns: not whole pairs");
    const auto remaining = ar.remaining_bytes();
    // Dividing avoids an overflowing product and refuses a corrupt count before allocation: 80
    // remaining bytes allow at most 10 doubles.
    if (header.size > remaining / min_element_bytes<T>())
        throw std::runtime_error("archive array of " + std::to_string(header.size) +
                                 " elements exceeds what the remaining " + std::to_string(remaining) +
                                 " bytes can hold");
    // Loading into a local leaves the caller's array unchanged if anything throws.
    array_t<T> loaded = load_elements<T>(ar, header.size);
    loaded.set_shape(header.rows, header.cols / k);
    array = std::move(loaded);
}

template <class T>
void save_shared_array(output_archive_t& ar, const array_t<T>& array) {
    // The registered pointer owns a handle to the same elements, so while it is held their address
    // cannot be reused by another owning array.
    const std::uint32_t id =
        array.empty()
            ? 0
            : ar.register_elements(std::shared_ptr<const void>(std::make_shared<array_t<T>>(array), array.data()),
                                   array.size(), array.rows(), array.cols());
    save_value(ar, id);
    if (id == 0 || (id & first_occurrence_bit)) save_array_t(ar, array);
}

template <class T>
void load_shared_array(input_archive_t& ar, array_t<T>& array) {
    const auto id = load_value<std::uint32_t>(ar);
    if (id != 0 && !(id & first_occurrence_bit)) {
        // Copy assignment shares the elements already loaded. The cast from void relies on the
        // pointer having been recorded as the same array type, as done below.
        array = *std::static_pointer_cast<array_t<T>>(ar.recorded_pointer(id, typeid(array_t<T>)));
        return;
    }
    array_t<T> loaded;
    load_array_t(ar, loaded);
    // Recorded before the move below empties the local; the recorded copy shares its elements,
    // which later references to this id then receive.
    if (id != 0) ar.record_pointer(id, std::make_shared<array_t<T>>(loaded), typeid(array_t<T>));
    array = std::move(loaded);
}

#define ULVANE_ARRAY_RECORD(T)                                                \
    template void save_array_t<T>(output_archive_t&, const array_t<T>&);      \
    template void load_array_t<T>(input_archive_t&, array_t<T>&);             \
    template void save_shared_array<T>(output_archive_t&, const array_t<T>&); \
    template void load_shared_array<T>(input_archive_t&, array_t<T>&);
// Instantiates the four record functions per element type; their templates are defined here, so a
// type left out would fail to link elsewhere.
ULVANE_ARRAY_RECORD(bool)
ULVANE_ARRAY_RECORD(int)
ULVANE_ARRAY_RECORD(double)
ULVANE_ARRAY_RECORD(std::size_t)
ULVANE_ARRAY_RECORD(std::string)
ULVANE_ARRAY_RECORD(std::complex<double>)
#undef ULVANE_ARRAY_RECORD

}  // namespace ulvane::core::serialization
