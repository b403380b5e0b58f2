#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/core/serialization/value_records.h"

// Save and load of a handler's member list (entities/member_list.h): each member's record in
// list order, the record chosen by the `save_record` / `load_record` overload of the member's
// type. The plain values have theirs here; every other type names its record beside its own
// save and load functions (record_of.h), so that any list holding it finds it. Included by .cpp
// files only:
//
//   void my_h::save(sz::output_archive_t& ar, std::uint32_t) const {
//       sz::save_base_part<base_h>(ar, *this);
//       sz::save_members(ar, *this);
//   }
namespace ulvane::core::serialization {

// Raw values: their in-memory bytes (a flag as one byte 0 or 1).
template <class T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T>
void save_record(output_archive_t& ar, const T& value) { save_value(ar, value); }
template <class T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T>
void load_record(input_archive_t& ar, T& value) { load_value(ar, value); }

inline void save_record(output_archive_t& ar, const std::string& text) { save_string(ar, text); }
inline void load_record(input_archive_t& ar, std::string& text) { load_string(ar, text); }

inline void save_record(output_archive_t& ar, const std::complex<double>& value) { save_complex(ar, value); }
inline void load_record(input_archive_t& ar, std::complex<double>& value) { load_complex(ar, value); }

inline void save_record(output_archive_t& ar, const std::vector<double>& values) { save_vector(ar, values); }
inline void load_record(input_archive_t& ar, std::vector<double>& values) { load_vector(ar, values); }

// A type with a record of its own (record_of.h).
template <has_record T>
void save_record(output_archive_t& ar, const T& value) {
    record_of<T>::save(ar, value);
}
template <has_record T>
void load_record(input_archive_t& ar, T& value) {
    record_of<T>::load(ar, value);
}

// A list of such records: the u64 count, then each record. The list is replaced only once every
// record has been read.
template <has_record T>
void save_record(output_archive_t& ar, const std::vector<T>& values) {
    save_value(ar, static_cast<std::uint64_t>(values.size()));
    for (const T& value : values) record_of<T>::save(ar, value);
}
template <has_record T>
void load_record(input_archive_t& ar, std::vector<T>& values) {
    values = load_each<T>(ar, load_count(ar, record_of<T>::min_bytes), record_of<T>::load);
}

// An array of such records: each record in order, no count (the size is the type's).
template <has_record T, std::size_t N>
void save_record(output_archive_t& ar, const std::array<T, N>& values) {
    for (const T& value : values) record_of<T>::save(ar, value);
}
template <has_record T, std::size_t N>
void load_record(input_archive_t& ar, std::array<T, N>& values) {
    for (T& value : values) record_of<T>::load(ar, value);
}

template <class H>
void save_members(output_archive_t& ar, const H& self) {
    H::members::for_each([&](auto m) { save_record(ar, self.*decltype(m)::pointer); });
}

template <class H>
void load_members(input_archive_t& ar, H& self) {
    H::members::for_each([&](auto m) { load_record(ar, self.*decltype(m)::pointer); });
}

}  // namespace ulvane::core::serialization
