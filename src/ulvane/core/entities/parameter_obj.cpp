// parameter_obj: a parameter_t. Copies inside the library share the free parameter, so a value set
// from Python is what every shape and functor holding it evaluates with.
#include "ulvane/core/entities/parameter_t.h"

#include <memory>
#include <optional>
#include <string>

#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/core/entities/entities_module.h"
#include "ulvane/core/entities/gated_write.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using wrapper = wrapper_type_t<core::parameter_t, parameter_vtable_t>;

// A new free parameter of this name and value; NULL with the Python error set.
core::parameter_t* new_free_parameter(double value, std::string name) {
    // The caller owns the raw pointer: `init` passes it on to `wrapper::reset`, `convert` keeps it
    // in a `unique_ptr`.
    return guarded(
        [&] {
            return new core::parameter_t(
                std::make_unique<core::entities::parameter_h<core::parameter_t>>(std::move(name), value));
        },
        nullptr);
}

// Both arguments are optional, so `parameter_obj()` makes a parameter of value 0.0 with an empty
// name. Everything that can fail comes before `wrapper::reset`: when `__init__` is called again
// with bad arguments, the wrapper keeps the parameter it had.
int init(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"value", "name", nullptr};
    double value = 0.0;
    PyObject* name = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|dO:parameter_obj", const_cast<char**>(keywords), &value, &name))
        return -1;
    std::string text;
    if (name && !string_of(name, "parameter_obj name", text)) return -1;
    core::parameter_t* parameter = new_free_parameter(value, std::move(text));
    if (!parameter) return -1;
    wrapper::reset(self, parameter);
    return 0;
}

// convert(value, name=''): the same object for a parameter_obj, a new free parameter for an int or
// a float.
PyObject* convert(PyObject*, PyObject* const* args, Py_ssize_t count) {
    // A METH_FASTCALL function gets a bare array and its length, with no parsing done for it, so
    // the count must be checked before `args[0]` is read.
    if (count < 1 || count > 2)
        return PyErr_Format(PyExc_TypeError, "convert() takes 1 or 2 arguments (%zd given)", count);
    PyObject* value = args[0];
    // This test comes before the name is looked at: for a `parameter_obj` a second argument is
    // neither applied nor checked, and the caller gets a new reference to the object it passed.
    if (PyObject_TypeCheck(value, wrapper::type)) return Py_NewRef(value);
    // An object that merely has `__float__` is refused here, although `float_of` could convert it.
    // A bool passes, being an int in Python: `True` becomes 1.0.
    if (!PyLong_Check(value) && !PyFloat_Check(value))
        return PyErr_Format(PyExc_TypeError, "cannot convert %T to a parameter, expected int, float or parameter_obj",
                            value);
    // An int too large for a double, such as 10**400, leaves this empty with OverflowError set.
    // The name is then not converted, so that error is the one reported.
    const std::optional<double> number = float_of(value);
    std::string name;
    if (!number || (count == 2 && !string_of(args[1], "parameter name", name))) return nullptr;
    // `wrap` is given the parameter by reference, so this handle stays owned here and is deleted
    // on return, whether or not `wrap` succeeds.
    std::unique_ptr<core::parameter_t> parameter(new_free_parameter(*number, std::move(name)));
    return parameter ? wrapper::wrap(*parameter) : nullptr;
}

PyObject* get_name(PyObject* self, void*) {
    const core::parameter_t* parameter = wrapper::handle(self);
    return parameter ? guarded([&] { return str_of(parameter->getp()->get_name()); }, nullptr) : nullptr;
}

PyObject* get_value(PyObject* self, void*) {
    const core::parameter_t* parameter = wrapper::handle(self);
    return parameter ? guarded([&] { return PyFloat_FromDouble(parameter->getp()->get_value()); }, nullptr) : nullptr;
}

// Unbounded: a value set from Python is taken as given, whatever the fit limits.
int set_value(PyObject* self, PyObject* value, void*) {
    // `float_of` runs before the wait at the gate because it may call Python code; the lambda, run
    // after the wait, does none. Assigning the int 3 thus stores 3.0, and a value that does not
    // convert leaves the parameter untouched.
    return gated_write<core::parameter_t>(self, value, "parameter_obj", float_of,
                                          [](core::parameter_t& parameter, double number) {
                                              parameter.getp()->set_value(number, true, false);
                                              return 0;
                                          });
}

// `name` has no setter, so assigning to it raises AttributeError. The row of nulls ends the table.
PyGetSetDef properties[] = {
    {"name", get_name, nullptr, "The parameter's name.", nullptr},
    {"value", get_value, set_value, "The value, shared with every holder of the parameter.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// The cast through `void*` is needed because a fastcall function has another signature than
// PyCFunction; the METH_FASTCALL flag makes CPython call it with the right one. With METH_CLASS
// the first argument is the class, which `convert` ignores.
PyMethodDef methods[] = {
    {"convert", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(convert)), METH_FASTCALL | METH_CLASS,
     "convert(value, name='')\n\nThe same object for a parameter_obj; a new free parameter "
     "named `name` for an int or a float."},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace

int init_parameter_obj(PyObject* module) {
    return wrapper::add_to_module(
        module, "ulvane.core.entities.parameter_obj",
        {{Py_tp_doc, const_cast<char*>("parameter_obj(value=0.0, name='')\n\nA free parameter.")},
         {Py_tp_init, reinterpret_cast<void*>(init)},
         {Py_tp_getset, properties},
         {Py_tp_methods, methods}});
}

}  // namespace ulvane::python
