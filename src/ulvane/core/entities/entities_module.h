#pragma once

#include "ulvane/sibling_abi.h"

// The parts of ulvane.core.entities, each in its own file; every function answers 0, or -1 with
// a Python error set.
namespace ulvane::python {

// Gives the library the table through which it calls Python (reference counts, the GIL and the
// methods of attached objects).
int install_python_hook_table();

int init_variable_obj(PyObject* module);
int init_setting_obj(PyObject* module);

}  // namespace ulvane::python
