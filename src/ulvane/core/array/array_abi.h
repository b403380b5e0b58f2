#pragma once

#include <complex>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/sibling_abi.h"

// What other modules use of ulvane.core.array: the types double_array_obj (array_t<double>),
// mask_array_obj (array_t<bool>) and cplx_array_obj (array_t<std::complex<double>>) are 32-byte
// wrappers whose table of C-level methods is the common one; `wrap` makes a new wrapper that
// shares an existing array's elements.
namespace ulvane::python {

inline constexpr const char* array_module = "ulvane.core.array";

template <class T>
using array_vtable_t = wrapper_vtable_t<core::array_t<T>>;

}  // namespace ulvane::python
