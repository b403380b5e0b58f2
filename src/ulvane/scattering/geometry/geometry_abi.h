#pragma once

#include "ulvane/sibling_abi.h"

namespace ulvane::scattering {
class vertex_t;
class geometry_t;
}  // namespace ulvane::scattering

// What other modules use of ulvane.scattering.geometry: geometry_obj, a 32-byte wrapper, and the
// exported C function list_to_vertex.
namespace ulvane::python {

inline constexpr const char* geometry_module = "ulvane.scattering.geometry";

using geometry_vtable_t = wrapper_vtable_t<scattering::geometry_t>;

// list_to_vertex(name, value): the vertex (0, 0, 0) of constant parameters for None; for a list
// or tuple [x, y, z], its coordinates converted by parameter_obj.convert under `name` followed by
// " X", " Y" and " Z". Any other value, or a failed conversion, leaves a Python error set (and
// answers three empty parameters), which the caller must test.
using list_to_vertex_t = scattering::vertex_t(PyObject* name, PyObject* value);

inline constexpr c_function_t<list_to_vertex_t> list_to_vertex_abi{
    geometry_module, "list_to_vertex", "ulvane::scattering::vertex_t (PyObject *, PyObject *)"};

}  // namespace ulvane::python
