#pragma once

#include "ulvane/sibling_abi.h"

namespace ulvane::scattering {
class source_t;
}  // namespace ulvane::scattering

// What other modules use of ulvane.scattering.mdb: source_obj, sf_obj and sfq_obj are 32-byte
// wrappers and mdb_obj a 64-byte one. The table of source_obj adds the source conversion.
namespace ulvane::python {

inline constexpr const char* mdb_module = "ulvane.scattering.mdb";
inline constexpr Py_ssize_t mdb_obj_size = 64;

struct source_vtable_t : wrapper_vtable_t<scattering::source_t> {
    // None or a source_obj (or an instance of a subclass) as a new source_obj reference: a
    // wrapper of an empty source_t for None, the same object otherwise; NULL with TypeError for
    // anything else.
    PyObject* (*convert)(PyObject* source);
};

}  // namespace ulvane::python
