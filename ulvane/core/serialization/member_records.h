#pragma once

#include <complex>
#include <string>
#include <type_traits>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/value_records.h"

// Save and load of a handler's member list (entities/member_list.h): each member's record in
// list order, the record chosen by the `save_record` / `load_record` overload of the member's
// type. A handle type adds its pair in this namespace beside its own save and load functions
// (see material_t.h), so that any list holding it finds it. Included by .cpp files only:
//
//   void my_h::save(sz::output_archive_t& ar, std::uint32_t) const {
//       sz::save_base_part<base_h>(ar, *this);
//       sz::save_members(ar, *this);
//   }
namespace ulvane::core::serialization {

// Raw values: their in-memory bytes (a flag as one byte 0 or 1).
template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
void save_record(output_archive_t& ar, const T& value) {
    save_value(ar, value);
}
template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
void load_record(input_archive_t& ar, T& value) {
    load_value(ar, value);
}

inline void save_record(output_archive_t& ar, const std::string& text) { save_string(ar, text); }
inline void load_record(input_archive_t& ar, std::string& text) { load_string(ar, text); }

inline void save_record(output_archive_t& ar, const std::complex<double>& value) { save_complex(ar, value); }
inline void load_record(input_archive_t& ar, std::complex<double>& value) { load_complex(ar, value); }

inline void save_record(output_archive_t& ar, const std::vector<double>& values) { save_vector(ar, values); }
inline void load_record(input_archive_t& ar, std::vector<double>& values) { load_vector(ar, values); }

inline void save_record(output_archive_t& ar, const variable_t& variable) { save_variable_t(ar, variable); }
inline void load_record(input_archive_t& ar, variable_t& variable) { load_variable_t(ar, variable); }

inline void save_record(output_archive_t& ar, const std::vector<variable_t>& variables) {
    save_vector(ar, variables);
}
inline void load_record(input_archive_t& ar, std::vector<variable_t>& variables) { load_vector(ar, variables); }

template <class T>
void save_record(output_archive_t& ar, const array_t<T>& array) {
    save_array_t(ar, array);
}
template <class T>
void load_record(input_archive_t& ar, array_t<T>& array) {
    load_array_t(ar, array);
}

inline void save_record(output_archive_t& ar, const parameter_t& parameter) { save_parameter_t(ar, parameter); }
inline void load_record(input_archive_t& ar, parameter_t& parameter) { load_parameter_t(ar, parameter); }

template <class T>
void save_record(output_archive_t& ar, const functor_t<T>& functor) {
    save_functor_t(ar, functor);
}
template <class T>
void load_record(input_archive_t& ar, functor_t<T>& functor) {
    load_functor_t(ar, functor);
}

inline void save_record(output_archive_t& ar, const setting_t& setting) { save_setting_t(ar, setting); }
inline void load_record(input_archive_t& ar, setting_t& setting) { load_setting_t(ar, setting); }

template <class H>
void save_members(output_archive_t& ar, const H& self) {
    H::members::for_each([&](auto m) { save_record(ar, self.*decltype(m)::pointer); });
}

template <class H>
void load_members(input_archive_t& ar, H& self) {
    H::members::for_each([&](auto m) { load_record(ar, self.*decltype(m)::pointer); });
}

}  // namespace ulvane::core::serialization
