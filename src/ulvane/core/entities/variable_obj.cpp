// variable_obj: a variable_t. Its value cell is shared with every copy the library holds, so a
// value set from Python is what a functor over the variable evaluates with.
#include "ulvane/core/entities/variable_t.h"

#include <string>

#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/core/entities/entities_module.h"
#include "ulvane/core/entities/gated_write.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using wrapper = wrapper_type_t<core::variable_t, variable_vtable_t>;

// The name is required and must convert to text before a new variable is built. `reset` comes
// last, so a failed second `__init__` leaves the wrapper with its old variable and value cell.
int init(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"name", nullptr};
    PyObject* name = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:variable_obj", const_cast<char**>(keywords), &name)) return -1;
    std::string text;
    if (!string_of(name, "variable_obj name", text)) return -1;
    return guarded(
        [&] {
            wrapper::reset(self, new core::variable_t(std::move(text)));
            return 0;
        },
        -1);
}

PyObject* get_name(PyObject* self, void*) {
    const core::variable_t* variable = wrapper::handle(self);
    return variable ? str_of(variable->name()) : nullptr;
}

// Reading does not wait at the evaluation gate, as `set_value` does: it returns what the cell
// holds at that moment.
PyObject* get_value(PyObject* self, void*) {
    const core::variable_t* variable = wrapper::handle(self);
    return variable ? PyFloat_FromDouble(variable->value()) : nullptr;
}

int set_value(PyObject* self, PyObject* value, void*) {
    // `set_value` can be called on a const variable since it changes the shared cell, not the
    // handle. So the write through the handle that `gated_write` took reaches every copy. The
    // conversion by `float_of` is finished before the wait at the gate, and a failed one writes
    // nothing.
    return gated_write<core::variable_t>(self, value, "variable_obj", float_of,
                                         [](const core::variable_t& variable, double number) {
                                             variable.set_value(number);
                                             return 0;
                                         });
}

// `name` is read only: its null setter makes Python raise AttributeError on assignment.
PyGetSetDef properties[] = {
    {"name", get_name, nullptr, "The variable's name.", nullptr},
    {"value", get_value, set_value, "The value, shared with every copy of the variable.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

}  // namespace

int init_variable_obj(PyObject* module) {
    return wrapper::add_to_module(
        module, "ulvane.core.entities.variable_obj",
        {{Py_tp_doc, const_cast<char*>("variable_obj(name)\n\nA named independent variable of functors.")},
         {Py_tp_init, reinterpret_cast<void*>(init)},
         {Py_tp_getset, properties}});
}

}  // namespace ulvane::python
