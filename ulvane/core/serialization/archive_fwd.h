#pragma once

#include <cstdint>

// Light declarations for headers that declare save and load operations.
namespace ulvane::core::serialization {

class output_archive_t;
class input_archive_t;

}  // namespace ulvane::core::serialization

struct _object;
using PyObject = _object;
