#pragma once

#include "ulvane/sibling_abi.h"

namespace ulvane::core {
class setting_t;
class variable_t;
}  // namespace ulvane::core

// What other modules use of ulvane.core.entities: its wrapper types are 32-byte wrapper objects
// with the common table of C-level methods.
namespace ulvane::python {

inline constexpr const char* entities_module = "ulvane.core.entities";

using variable_vtable_t = wrapper_vtable_t<core::variable_t>;
using setting_vtable_t = wrapper_vtable_t<core::setting_t>;

}  // namespace ulvane::python
