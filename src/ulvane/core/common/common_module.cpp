// ulvane.core.common: helpers shared by the package's modules, the C function through which
// the library calls methods of Python objects attached to its entities, and the archive graph
// that the wrappers of one pickle share.
#include <string>

#include "ulvane/core/common/common_abi.h"
#include "ulvane/pickling.h"

namespace ulvane::python {

namespace {

// The library calls this from its event reactions, where no Python error may be left behind:
// the error is reported through sys.unraisablehook and only the flag tells the caller.
PyObject* cy_call_func(PyObject* object, std::string method, int* error_flag) {
    PyObject* name = PyUnicode_DecodeUTF8(method.data(), static_cast<Py_ssize_t>(method.size()), nullptr);
    PyObject* result = name ? PyObject_CallMethodNoArgs(object, name) : nullptr;
    Py_XDECREF(name);
    if (!result) {
        *error_flag = 1;
        PyErr_FormatUnraisable("Exception ignored in Python '%s' method of %R", method.c_str(), object);
    }
    return result;
}

PyObject* repr_object(PyObject*, PyObject* object) { return PyUnicode_FromFormat("<%T object at %p>", object, object); }

PyObject* encode(PyObject*, PyObject* value) {
    if (PyBytes_Check(value)) return Py_NewRef(value);
    if (PyUnicode_Check(value)) return PyUnicode_AsUTF8String(value);
    return PyErr_Format(PyExc_TypeError, "encode() argument must be str or bytes, not %T", value);
}

PyObject* decode(PyObject*, PyObject* value) {
    if (PyUnicode_Check(value)) return Py_NewRef(value);
    if (PyBytes_Check(value)) return PyUnicode_DecodeUTF8(PyBytes_AS_STRING(value), PyBytes_GET_SIZE(value), nullptr);
    return PyErr_Format(PyExc_TypeError, "decode() argument must be bytes or str, not %T", value);
}

PyMethodDef methods[] = {
    {"_repr_object", repr_object, METH_O, "_repr_object(obj)\n\nThe identity form '<type object at address>'."},
    {"encode", encode, METH_O, "encode(text)\n\nA str as UTF-8 bytes; bytes are returned unchanged."},
    {"decode", decode, METH_O, "decode(data)\n\nUTF-8 bytes as a str; a str is returned unchanged."},
    {nullptr, nullptr, 0, nullptr}};

int exec(PyObject* module) {
    if (export_function(module, cy_call_func_abi, &cy_call_func) < 0) return -1;
    return init_archive_graph(module);
}

PyModuleDef definition = {PyModuleDef_HEAD_INIT,
                          "common",
                          "Helpers shared by the ulvane modules.",
                          0,
                          methods,
                          module_slots<exec>,
                          nullptr,
                          nullptr,
                          nullptr};

}  // namespace

}  // namespace ulvane::python

PyMODINIT_FUNC PyInit_common() { return PyModuleDef_Init(&ulvane::python::definition); }
