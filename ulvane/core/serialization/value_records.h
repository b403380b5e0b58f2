#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

// Records of the small value types that are held directly, not through a pointer record.
namespace ulvane::core::serialization {

// Class version (first time), name, visibility byte, shared value cell.
void save_variable_t(output_archive_t& ar, const variable_t& variable);
void load_variable_t(input_archive_t& ar, variable_t& variable);

// u64 count, then each variable record.
void save_vector(output_archive_t& ar, const std::vector<variable_t>& variables);
void load_vector(input_archive_t& ar, std::vector<variable_t>& variables);

// u64 count, then the raw doubles.
void save_vector(output_archive_t& ar, const std::vector<double>& values);
void load_vector(input_archive_t& ar, std::vector<double>& values);

// Real part, then imaginary part.
void save_complex(output_archive_t& ar, const std::complex<double>& value);
void load_complex(input_archive_t& ar, std::complex<double>& value);

// Class version (first time), element count, rows, columns (three u64), then the elements:
// one block of raw values, or u64-prefixed strings. A loaded array owns its storage.
template <class T>
void save_array_t(output_archive_t& ar, const array_t<T>& array);
template <class T>
void load_array_t(input_archive_t& ar, array_t<T>& array);

// The three header words of an array record.
struct array_header_t {
    std::uint64_t size = 0;
    std::uint64_t rows = 0;
    std::uint64_t cols = 0;
};
array_header_t load_three_words(input_archive_t& ar);

}  // namespace ulvane::core::serialization
