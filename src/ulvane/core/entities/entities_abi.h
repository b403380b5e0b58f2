#pragma once

#include <complex>

#include "ulvane/sibling_abi.h"

namespace ulvane::core {
class setting_t;
class variable_t;
class parameter_t;
class constraint_t;
template <class T>
class functor_t;
}  // namespace ulvane::core

// What other modules use of ulvane.core.entities: its wrapper types are 32-byte wrapper objects
// with the common table of C-level methods. A cplx_functor_obj made without arguments takes its
// functor through the table's `adopt`.
namespace ulvane::python {

inline constexpr const char* entities_module = "ulvane.core.entities";

using variable_vtable_t = wrapper_vtable_t<core::variable_t>;
using setting_vtable_t = wrapper_vtable_t<core::setting_t>;
using parameter_vtable_t = wrapper_vtable_t<core::parameter_t>;
using constraint_vtable_t = wrapper_vtable_t<core::constraint_t>;
using bool_functor_vtable_t = wrapper_vtable_t<core::functor_t<bool>>;
using functor_vtable_t = wrapper_vtable_t<core::functor_t<double>>;
using cplx_functor_vtable_t = wrapper_vtable_t<core::functor_t<std::complex<double>>>;

}  // namespace ulvane::python
