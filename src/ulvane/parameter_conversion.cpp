/*
 * Turns a Python value into a library parameter by calling the `convert` class method of the
 * parameter type and checking what it returns. `parameter_of` looks that type up in the entities
 * module on each call, converts through `convert_parameter`, and copies the handle out of the
 * resulting wrapper.
 */
#include "ulvane/parameter_conversion.h"

#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/core/entities/parameter_t.h"

namespace ulvane::python {

PyObject* convert_parameter(PyTypeObject* parameter_type, PyObject* value, PyObject* name) {
    PyObject* method = PyUnicode_InternFromString("convert");
    if (!method) return nullptr;
    PyObject* args[] = {reinterpret_cast<PyObject*>(parameter_type), value, name};
    // The count includes `args[0]`, the type that the method is called on: 3 with a name, 2
    // without.
    PyObject* result =
        PyObject_VectorcallMethod(method, args, (name ? 3 : 2) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
    Py_DECREF(method);
    if (result && !PyObject_TypeCheck(result, parameter_type)) {
        raise_with_type_names(PyExc_TypeError, "Cannot convert %.200U to %.200U", Py_TYPE(result), parameter_type);
        Py_CLEAR(result);
    }
    return result;
}

namespace {

bool parameter_of_unguarded(PyObject* value, const std::string& name, core::parameter_t& out) {
    PyObject* module = PyImport_ImportModule(entities_module);
    PyObject* type = module ? PyObject_GetAttrString(module, "parameter_obj") : nullptr;
    Py_XDECREF(module);
    if (!type) return false;
    if (!PyType_Check(type)) {
        PyErr_Format(PyExc_TypeError, "%s.parameter_obj is not a type object", entities_module);
        Py_DECREF(type);
        return false;
    }
    PyObject* text = str_of(name);
    PyObject* converted = text ? convert_parameter(reinterpret_cast<PyTypeObject*>(type), value, text) : nullptr;
    Py_XDECREF(text);
    Py_DECREF(type);
    if (!converted) return false;
    const core::parameter_t* handle = handle_of<core::parameter_t>(converted);
    // The handle is copied before `converted` is released, which may destroy a wrapper made just
    // for this call. On failure `out` is left unchanged.
    if (handle) out = *handle;
    Py_DECREF(converted);
    return handle != nullptr;
}

}  // namespace

bool parameter_of(PyObject* value, const std::string& name, core::parameter_t& out) {
    return guarded([&] { return parameter_of_unguarded(value, name, out); }, false);
}

}  // namespace ulvane::python
