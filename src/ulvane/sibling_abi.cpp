/*
 * Links the package's extension modules at run time by passing C pointers through Python capsules.
 * An exporting module stores a method table in its type's dict, or functions in a dict on the
 * module; an importing one loads that module by name, checks the instance size or the signature
 * text, and only then takes the pointer out. The exporter must therefore have filled its dict by
 * the time the importer looks. Failures are reported as a set Python error with NULL, -1 or false,
 * and the last function turns C++ exceptions into the same form.
 */
#include "ulvane/sibling_abi.h"

#include <cstring>
#include <ios>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace ulvane::python {

namespace {

// Shared by the error and the warning of check_size, so both must pass two strings and then two
// Py_ssize_t values.
constexpr const char* size_changed =
    "%.200s.%.200s size changed, may indicate binary incompatibility. Expected %zd from C header, got %zd from "
    "PyObject";

// The fixed part of the instances: for a type with items (such as `type`), the items come on top
// of both the expected size and the basic size, so they take no part in the comparison.
int check_size(PyTypeObject* type, const char* module_name, const char* type_name, Py_ssize_t expected) {
    const Py_ssize_t size = type->tp_basicsize;
    // With 32 bytes expected, a basic size of 24 is an error, since C code would reach past the
    // instance, while 40 only warns, since the expected fields still fit at the front.
    if (size < expected) {
        PyErr_Format(PyExc_ValueError, size_changed, module_name, type_name, expected, size);
        return -1;
    }
    // Answers -1 when the warning filters turn the warning into an exception, and the import then
    // fails as it does for a size too small.
    if (size > expected)
        return PyErr_WarnFormat(PyExc_RuntimeWarning, 0, size_changed, module_name, type_name, expected, size);
    return 0;
}

const void* fetch_vtable(PyTypeObject* type) {
    PyObject* dict = PyType_GetDict(type);
    if (!dict) return nullptr;
    // Looks in the type's own dict, not along its bases, so a subclass without its own entry gives
    // KeyError rather than its base's table.
    PyObject* capsule = PyMapping_GetItemString(dict, vtable_key);
    Py_DECREF(dict);
    if (!capsule) return nullptr;
    // A capsule is accepted only if it has no name, which is how export_vtable makes it. The
    // pointer stays usable after the capsule is released, because the capsule has no destructor
    // and doesn't own the table.
    const void* table = PyCapsule_IsValid(capsule, nullptr) ? PyCapsule_GetPointer(capsule, nullptr) : nullptr;
    Py_DECREF(capsule);
    if (!table) PyErr_SetString(PyExc_RuntimeError, "invalid vtable found for imported type");
    return table;
}

// The module's dict of exported C functions, created on first use; a borrowed reference.
PyObject* c_api_table(PyObject* module) {
    PyObject* table = nullptr;
    if (PyObject_GetOptionalAttrString(module, c_api_key, &table) < 0) return nullptr;
    if (table) {
        Py_DECREF(table);  // the module keeps it
        return table;
    }
    table = PyDict_New();
    // PyModule_Add takes over the reference even when it fails, so no path here releases the
    // table; on success the module keeps it alive for the borrowed result.
    if (!table || PyModule_Add(module, c_api_key, table) < 0) return nullptr;
    return table;
}

// The capsule exported as `name`, a new reference; NULL, with or without an error set, if none.
PyObject* exported_capsule(PyObject* module, const char* name) {
    PyObject* table = nullptr;
    if (PyObject_GetOptionalAttrString(module, c_api_key, &table) <= 0) return nullptr;
    PyObject* capsule = nullptr;
    // Fetches a strong reference, so the capsule outlives the release of the table below. An
    // attribute that isn't a dict counts as having no such export.
    if (PyDict_Check(table)) PyDict_GetItemStringRef(table, name, &capsule);
    Py_DECREF(table);
    return capsule;
}

// Messages may carry bytes that are not UTF-8 (file names): they are replaced, not lost.
void set_error(PyObject* type, const char* message) {
    PyObject* text = PyUnicode_DecodeUTF8(message, static_cast<Py_ssize_t>(std::strlen(message)), "replace");
    // If even the decoding fails, its own error is left standing in place of the message.
    if (!text) return;
    PyErr_SetObject(type, text);
    Py_DECREF(text);
}

}  // namespace

std::nullptr_t raise_no_handle(PyObject* wrapper) {
    PyErr_Format(PyExc_TypeError, "%T object has no handle: it was made by __new__ without __init__", wrapper);
    return nullptr;
}

PyTypeObject* import_type(const char* module_name, const char* type_name, Py_ssize_t expected_size,
                          const void** vtable) {
    PyObject* module = PyImport_ImportModule(module_name);
    if (!module) return nullptr;
    PyObject* found = PyObject_GetAttrString(module, type_name);
    Py_DECREF(module);
    if (!found) return nullptr;
    if (!PyType_Check(found)) {
        PyErr_Format(PyExc_TypeError, "%.200s.%.200s is not a type object", module_name, type_name);
        Py_DECREF(found);
        return nullptr;
    }
    auto* type = reinterpret_cast<PyTypeObject*>(found);
    // The size is checked first, so the table is fetched only from a type whose instances are
    // large enough. A null vtable skips the fetch.
    if (check_size(type, module_name, type_name, expected_size) < 0 || (vtable && !(*vtable = fetch_vtable(type)))) {
        Py_DECREF(type);
        return nullptr;
    }
    return type;
}

int export_vtable(PyTypeObject* type, const void* table) {
    PyObject* capsule = PyCapsule_New(const_cast<void*>(table), nullptr, nullptr);
    if (!capsule) return -1;
    // Writes to the dict directly because wrapper types are created immutable, so setting an
    // attribute on the type would be refused.
    PyObject* dict = PyType_GetDict(type);
    const int status = dict ? PyDict_SetItemString(dict, vtable_key, capsule) : -1;
    Py_XDECREF(dict);
    Py_DECREF(capsule);
    // A direct write to the dict bypasses the type's attribute caches, so they have to be
    // invalidated by hand.
    if (status == 0) PyType_Modified(type);
    return status;
}

int export_function(PyObject* module, const char* name, const char* signature, void* function) {
    PyObject* table = c_api_table(module);
    if (!table) return -1;
    // The capsule keeps the signature pointer without copying the text, so the string must live as
    // long as the capsule.
    PyObject* capsule = PyCapsule_New(function, signature, nullptr);
    if (!capsule) return -1;
    const int status = PyDict_SetItemString(table, name, capsule);
    Py_DECREF(capsule);
    return status;
}

void* import_function(const char* module_name, const char* name, const char* signature) {
    PyObject* module = PyImport_ImportModule(module_name);
    if (!module) return nullptr;
    PyObject* capsule = exported_capsule(module, name);
    Py_DECREF(module);
    if (!capsule) {
        // A missing name arrives here without an error and gets the ImportError; an error raised
        // during the lookup is kept.
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_ImportError, "%.200s does not export expected C %.8s %.200s", module_name, "function",
                         name);
        return nullptr;
    }
    const char* given = PyCapsule_CheckExact(capsule) ? PyCapsule_GetName(capsule) : nullptr;
    void* function = nullptr;
    // Compares the text, not the pointers, since each module has its own copy of the string. An
    // object that isn't a capsule, or a capsule without a name, is reported as an empty signature.
    if (given && std::strcmp(given, signature) == 0)
        function = PyCapsule_GetPointer(capsule, given);
    else
        PyErr_Format(PyExc_TypeError, "C %.8s %.200s.%.200s has wrong signature (expected %.500s, got %.500s)",
                     "function", module_name, name, signature, given ? given : "");
    // Released only now, because given points to the name held by the capsule and is still used in
    // the message above.
    Py_DECREF(capsule);
    return function;
}

std::nullptr_t raise_with_type_names(PyObject* type, const char* format, PyTypeObject* first, PyTypeObject* second) {
    PyObject* first_name = PyType_GetName(first);
    PyObject* second_name = first_name ? PyType_GetName(second) : nullptr;
    // Skipped when either name couldn't be fetched; the error of that fetch is then the one
    // raised.
    if (second_name) PyErr_Format(type, format, first_name, second_name);
    Py_XDECREF(first_name);
    Py_XDECREF(second_name);
    return nullptr;
}

bool string_of(PyObject* text, const char* what, std::string& out) {
    if (!PyUnicode_Check(text)) {
        PyErr_Format(PyExc_TypeError, "%s must be str, not %T", what, text);
        return false;
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
    if (!utf8) return false;
    // Copies by length, so embedded null characters survive; the UTF-8 buffer itself belongs to
    // the str object.
    out.assign(utf8, static_cast<std::size_t>(size));
    return true;
}

PyObject* str_of(const std::string& text) {
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

// The C++ exceptions and the Python exceptions they become, the more specific first.
#define ULVANE_EXCEPTION_KINDS(X)                  \
    X(std::bad_alloc, PyExc_MemoryError)           \
    X(std::bad_cast, PyExc_TypeError)              \
    X(std::bad_typeid, PyExc_TypeError)            \
    X(std::domain_error, PyExc_ValueError)         \
    X(std::invalid_argument, PyExc_ValueError)     \
    X(std::ios_base::failure, PyExc_OSError)       \
    X(std::out_of_range, PyExc_IndexError)         \
    X(std::overflow_error, PyExc_OverflowError)    \
    X(std::range_error, PyExc_ArithmeticError)     \
    X(std::underflow_error, PyExc_ArithmeticError) \
    X(std::exception, PyExc_RuntimeError)

void set_error_from_current_exception() {
    if (PyErr_Occurred()) return;
#define ULVANE_CATCH(kind, python)   \
    catch (const kind& e) {          \
        set_error(python, e.what()); \
    }
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type.
        // Outside a catch block there would be nothing to rethrow and the program would terminate.
        throw;
    }
    // The first matching clause wins, so std::exception must stay last in the list:
    // std::out_of_range becomes IndexError, while a plain std::runtime_error falls through to
    // RuntimeError.
    ULVANE_EXCEPTION_KINDS(ULVANE_CATCH)
    catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "Unknown exception");
    }
#undef ULVANE_CATCH
}

#undef ULVANE_EXCEPTION_KINDS

}  // namespace ulvane::python
