#pragma once

#include "ulvane/sibling_abi.h"

namespace ulvane::scattering {
class shape_t;
}  // namespace ulvane::scattering

// What other modules use of ulvane.scattering.shape: shape_obj, a 32-byte wrapper of shape_t with
// the common table of C-level methods.
namespace ulvane::python {

using shape_vtable_t = wrapper_vtable_t<scattering::shape_t>;

}  // namespace ulvane::python
