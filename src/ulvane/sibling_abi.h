#pragma once

// The binary interface that the package's extension modules share: the layout of every wrapper
// object, how a wrapper type exports its table of C-level methods, how a module exports C
// functions, the importing side of both, and the translation of C++ exceptions into Python ones.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <cxxabi.h>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace ulvane::python {

// Every wrapper object: the object header, the wrapper type's table of C-level methods and a
// heap-allocated handle that the wrapper owns. A wrapper made by `__new__` alone has a null
// handle until `__init__` (or the table's `adopt`) gives it one.
struct wrapper_object_t {
    PyObject_HEAD const void* vtable;
    void* handle;
};

inline constexpr Py_ssize_t wrapper_size = 32;
static_assert(sizeof(wrapper_object_t) == wrapper_size);

// The type's dict holds its table of C-level methods under this key, in a capsule without a name.
inline constexpr const char* vtable_key = "__ulvane_vtable__";
// A module's exported C functions: a dict under this attribute, mapping each function's name to
// a capsule named by the function's signature text.
inline constexpr const char* c_api_key = "__ulvane_c_api__";

// The first operations of every wrapper type's table; a type with more operations derives from
// it and appends them, so that `adopt` stays the first one.
template <class H>
struct wrapper_vtable_t {
    // Takes ownership of `handle` (heap-allocated, not null) and makes it the handle of `self`,
    // deleting the previous one. Returns a new reference to None, or NULL with an error set, the
    // handle then being deleted (also when `self` is not an instance of the type).
    PyObject* (*adopt)(PyObject* self, H* handle);
    // A new wrapper of the type around a copy of `handle` that shares its implementation, or NULL
    // with an error set.
    PyObject* (*wrap)(const H& handle);
};

// Raises TypeError for a wrapper whose handle is null; answers NULL.
std::nullptr_t raise_no_handle(PyObject* wrapper);

// The handle of `wrapper`, an instance of a wrapper type of handle H (the caller has checked the
// type), or NULL with TypeError for a wrapper made by `__new__` alone.
template <class H>
H* handle_of(PyObject* wrapper) {
    auto* handle = static_cast<H*>(reinterpret_cast<wrapper_object_t*>(wrapper)->handle);
    if (!handle) return raise_no_handle(wrapper);
    return handle;
}

// A copy of the handle of `wrapper`, sharing its implementation, for an operation during which
// Python code may run (the lock released, a wait, a conversion, a hook): that code may
// re-initialise the wrapper or give it another handle, which deletes the handle that handle_of
// answers, but the implementation lives on as long as the copy. Empty, with TypeError, for a
// wrapper made by `__new__` alone.
template <class H>
std::optional<H> strong_handle_of(PyObject* wrapper) {
    const H* handle = handle_of<H>(wrapper);
    if (!handle) return std::nullopt;
    return *handle;
}

// Imports `module_name.type_name` and checks that its instances have `expected_size` bytes: fewer
// raise ValueError, more give a RuntimeWarning. Unless `vtable` is null, stores there the type's
// table of C-level methods. Answers a new reference to the type, or NULL with an error set.
PyTypeObject* import_type(const char* module_name, const char* type_name, Py_ssize_t expected_size,
                          const void** vtable);

template <class Table>
PyTypeObject* import_wrapper_type(const char* module_name, const char* type_name, Py_ssize_t expected_size,
                                  const Table*& table) {
    const void* found = nullptr;
    PyTypeObject* type = import_type(module_name, type_name, expected_size, &found);
    if (type) table = static_cast<const Table*>(found);
    return type;
}

// Stores the table in the type's dict under `vtable_key`; 0, or -1 with an error set.
int export_vtable(PyTypeObject* type, const void* table);

// An exported C function: its module, its name and the signature text its capsule is named by.
// F is the function type, so exporter and importer agree on it at compile time.
template <class F>
struct c_function_t {
    const char* module;
    const char* name;
    const char* signature;
};

// Adds `function` to the C-function table of `module`; 0, or -1 with an error set.
int export_function(PyObject* module, const char* name, const char* signature, void* function);

// Imports the module and fetches the function exported under `name` with exactly this signature
// text. Answers NULL with ImportError when the module exports no such name, TypeError when the
// signature differs, or the error of the import.
void* import_function(const char* module_name, const char* name, const char* signature);

template <class F>
int export_function(PyObject* module, const c_function_t<F>& abi, F* function) {
    return export_function(module, abi.name, abi.signature, reinterpret_cast<void*>(function));
}

template <class F>
F* import_function(const c_function_t<F>& abi) {
    return reinterpret_cast<F*>(import_function(abi.module, abi.name, abi.signature));
}

// Raises `type` with `format`, whose two %U take the names (`__name__`) of `first` and `second`;
// answers NULL.
std::nullptr_t raise_with_type_names(PyObject* type, const char* format, PyTypeObject* first, PyTypeObject* second);

// A str's UTF-8 text; false with TypeError (naming `what`) for any other object.
bool string_of(PyObject* text, const char* what, std::string& out);
// The str of UTF-8 text; NULL with UnicodeDecodeError when it is not UTF-8.
PyObject* str_of(const std::string& text);

// The slots of a module of the package: multi-phase initialisation running `exec`, and one
// interpreter per process, because the library's hook table and the wrapper types are process-wide.
template <int (*exec)(PyObject*)>
inline PyModuleDef_Slot module_slots[] = {{Py_mod_exec, reinterpret_cast<void*>(exec)},
                                          {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
                                          {0, nullptr}};

// Sets the Python exception that corresponds to the C++ exception being handled; called inside a
// catch block. A Python error that is already set is kept.
void set_error_from_current_exception();

// Runs `body` and answers its result; a C++ exception becomes the Python error and `failure` is
// answered instead (NULL or -1, as the calling slot expects). The forced unwind by which a
// finalising interpreter ends a thread that takes back its lock passes through.
template <class Body>
auto guarded(Body&& body, std::invoke_result_t<Body> failure) -> std::invoke_result_t<Body> {
    try {
        return std::forward<Body>(body)();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        set_error_from_current_exception();
        return failure;
    }
}

}  // namespace ulvane::python
