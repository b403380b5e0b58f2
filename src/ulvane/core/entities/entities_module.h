#pragma once

#include "ulvane/pickling.h"
#include "ulvane/sibling_abi.h"

// The parts of ulvane.core.entities, each in its own file; every function answers 0, or -1 with
// a Python error set.
namespace ulvane::python {

// Gives the library the table through which it calls Python (reference counts, the GIL and the
// methods of attached objects).
int install_python_hook_table();

int init_variable_obj(PyObject* module);
int init_setting_obj(PyObject* module);
int init_parameter_obj(PyObject* module);
int init_cplx_functor_obj(PyObject* module);
// constraint_obj, bool_functor_obj and functor_obj: wrappers that this package's Python side
// only passes on.
int init_opaque_entity_objs(PyObject* module);

// How cplx_functor_obj pickles: a potential as the parts it is built of, any other functor as its
// own archive record.
extern const archive_ops_t cplx_functor_archive_ops;

}  // namespace ulvane::python
