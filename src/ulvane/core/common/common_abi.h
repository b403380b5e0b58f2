#pragma once

#include <string>

#include "ulvane/sibling_abi.h"

namespace ulvane::python {

// Calls the method `method` of `object` without arguments. Answers a new reference to the result;
// on a Python error it sets `*error_flag` to 1, reports the error to sys.unraisablehook and answers
// NULL with no error indicator left set, so that a caller outside Python code can go on.
using cy_call_func_t = PyObject*(PyObject* object, std::string method, int* error_flag);

inline constexpr c_function_t<cy_call_func_t> cy_call_func_abi{"ulvane.core.common", "cy_call_func",
                                                               "PyObject *(PyObject *, std::string, int *)"};

}  // namespace ulvane::python
