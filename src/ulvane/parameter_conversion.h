#pragma once

#include <string>

#include "ulvane/sibling_abi.h"

namespace ulvane::core {
class parameter_t;
}  // namespace ulvane::core

// Numbers or parameters given to the package's functions become parameters through
// `parameter_obj.convert` of ulvane.core.entities, so that every module converts them alike.
namespace ulvane::python {

// parameter_type.convert(value) (without a name when `name` is NULL) or
// parameter_type.convert(value, name); a new reference to an instance of parameter_type, or NULL
// with the conversion's error or TypeError "Cannot convert <type> to <parameter type>".
PyObject* convert_parameter(PyTypeObject* parameter_type, PyObject* value, PyObject* name);

// The parameter that `value` converts to under `name`, shared with its wrapper; false with the
// Python error set.
bool parameter_of(PyObject* value, const std::string& name, core::parameter_t& out);

}  // namespace ulvane::python
