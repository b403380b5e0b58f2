#pragma once

#include <complex>
#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"

// Records of the small standard value types that are held directly, not through a pointer
// record. The records of the library's own value types sit beside those types.
namespace ulvane::core::serialization {

// u64 count, then the raw doubles.
void save_vector(output_archive_t& ar, const std::vector<double>& values);
void load_vector(input_archive_t& ar, std::vector<double>& values);

// Real part, then imaginary part.
void save_complex(output_archive_t& ar, const std::complex<double>& value);
void load_complex(input_archive_t& ar, std::complex<double>& value);

}  // namespace ulvane::core::serialization
