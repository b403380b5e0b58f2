#pragma once

#include <string>

#include "ulvane/core/serialization/archive_fwd.h"

// The entity model's only contact with CPython: a process-wide table of functions that the
// Python layer installs when it is imported. The library builds and runs without it; with no
// table installed an attached Python object is kept as a plain pointer and no hook calls into
// Python.
namespace ulvane::core::entities {

struct python_hooks_t {
    // Reference counting of an attached object (Py_IncRef / Py_DecRef); called with the GIL held.
    void (*incref)(PyObject* object);
    void (*decref)(PyObject* object);
    // PyGILState_Ensure / PyGILState_Release, the state carried as an int.
    int (*gil_ensure)();
    void (*gil_release)(int state);
    // Fetches `cy_call_func` of ulvane.core.common from its capsule and calls it with the object,
    // the method name and the error flag, with the GIL held. Answers false, without calling
    // anything, when the function cannot be fetched.
    bool (*call_method)(PyObject* object, const std::string& method, int* error_flag);
};

// Installs the table (null removes it). The table must stay alive while installed.
void install_python_hooks(const python_hooks_t* hooks);
const python_hooks_t* installed_python_hooks();

// The attached-object slot of an entity: replacing the object moves one reference.
void attach_python_object(PyObject*& slot, PyObject* object);
void release_python_object(PyObject*& slot);

// Calls the slot's method (when an object is attached and a table installed). A failure is an
// ulvane_exc, held back while an event is being dispatched so that the event still reaches
// every owner first.
void run_python_hook(PyObject* const& slot, const char* method);

}  // namespace ulvane::core::entities
