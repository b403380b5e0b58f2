/*
 * Makes Python callables out of table entries and binds the arguments of each call to them.
 * init_constants has to succeed first, since make_function allocates from the type and fills in
 * the default values created there. A call enters through the object's vectorcall pointer; bind
 * lays its arguments out in table order, passes_type_test checks them slot by slot, and the spec's
 * body then computes the result from the slots. A failure at one of these steps ends the call with
 * null and a Python error, to which a traceback entry naming the function is added.
 */
#include "ulvane/scattering/potential/argument_binding.h"

#include <structmember.h>
#include <cstddef>

#include "ulvane/scattering/potential/potential_module.h"

namespace ulvane::python::potential {

namespace {

// The shared default values; never released, as the module is never torn down.
PyObject* zero = nullptr;
PyObject* empty_str = nullptr;

// `vectorcall` sits in the object because the interpreter finds it by the offset published in
// `members`. `spec` is a plain pointer that deallocate leaves alone, so the table entry must
// outlive the function; the object pointers from `name` on are owned references.
struct function_object_t {
    PyObject_HEAD vectorcallfunc vectorcall;
    const function_spec_t* spec;
    PyObject* name;
    PyObject* qualname;
    PyObject* module;
    PyObject* doc;
    PyObject* defaults;
    PyObject* annotations;
};

PyTypeObject* function_type = nullptr;

std::nullptr_t raise_count(const function_spec_t& spec, bool too_few, std::size_t given) {
    // The "s" is fixed, so the plural stands for a limit of 1 as well. With two required and one
    // given, the message reads "at least 2 positional arguments (1 given)".
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", spec.name,
                 too_few ? "at least" : "at most",
                 static_cast<Py_ssize_t>(too_few ? spec.required : spec.arguments.size()), "s",
                 static_cast<Py_ssize_t>(given));
    return nullptr;
}

// Fills `slots` (borrowed references, in table order) from a fast call with keywords; false with
// the TypeError of the first fault.
bool bind(const function_spec_t& spec, PyObject* defaults, PyObject* const* args, std::size_t given, PyObject* kwnames,
          PyObject** slots) {
    const std::size_t n = spec.arguments.size();
    const Py_ssize_t keyword_count = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    // With keywords present, too few positional arguments are no fault yet, as a keyword may fill
    // a required slot; the last loop settles that.
    if (given > n || (keyword_count == 0 && given < spec.required)) {
        raise_count(spec, given < spec.required, given);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) slots[i] = i < given ? args[i] : nullptr;
    for (Py_ssize_t k = 0; k < keyword_count; ++k) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
        if (!PyUnicode_Check(keyword)) {
            PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", spec.name);
            return false;
        }
        std::size_t i = 0;
        while (i < n && PyUnicode_EqualToUTF8(keyword, spec.arguments[i].name) != 1) ++i;
        if (i == n) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", spec.name, keyword);
            return false;
        }
        if (i < given) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", spec.name, keyword);
            return false;
        }
        // Keyword values follow the positional ones in `args`: with two positional arguments, the
        // second keyword (k = 1) has its value at args[3].
        slots[i] = args[given + static_cast<std::size_t>(k)];
    }
    // The defaults tuple starts at the first optional argument: with two required, slot 4 takes
    // item 2. The slot only borrows the item from the tuple.
    for (std::size_t i = spec.required; i < n; ++i)
        if (!slots[i]) slots[i] = PyTuple_GET_ITEM(defaults, static_cast<Py_ssize_t>(i - spec.required));
    for (std::size_t i = 0; i < spec.required; ++i)
        if (!slots[i]) {
            // `i` is the first gap, not the number of arguments passed: with three required, one
            // positional and a keyword for the third, the message says 1 given.
            raise_count(spec, true, i);
            return false;
        }
    return true;
}

// The type an argument of this kind must be an instance of; NULL for kinds without a type test.
PyTypeObject* expected_type(argument_kind kind) {
    switch (kind) {
        case argument_kind::variable:
            return imports.variable;
        case argument_kind::shape:
            return imports.shape;
        case argument_kind::geometry:
            return imports.geometry;
        case argument_kind::material:
            return imports.material;
        case argument_kind::source:
            return imports.source;
        case argument_kind::name:
        case argument_kind::notes:
            return &PyUnicode_Type;
        default:
            return nullptr;
    }
}

bool passes_type_test(const argument_t& argument, PyObject* value) {
    PyTypeObject* type = expected_type(argument.kind);
    // Defaults come through here too. Among the tested kinds only a source takes None, so the None
    // that default_of gives for a variable, shape, geometry or material is refused, and such an
    // argument has to be required or passed explicitly.
    if (!type || (argument.kind == argument_kind::source && value == Py_None)) return true;
    const bool exact = type == &PyUnicode_Type;
    if (exact ? Py_IS_TYPE(value, type) : PyObject_TypeCheck(value, type)) return true;
    PyObject* expected = PyType_GetName(type);
    PyObject* got = expected ? PyType_GetName(Py_TYPE(value)) : nullptr;
    if (got)
        PyErr_Format(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200U, got %.200U)",
                     argument.name, expected, got);
    Py_XDECREF(expected);
    Py_XDECREF(got);
    if (got && exact && PyUnicode_Check(value)) {
        // The error is taken out first, since a Python method must not be called with one pending.
        // If the note cannot be made or added, the error from that attempt replaces the TypeError.
        PyObject* error = PyErr_GetRaisedException();
        PyObject* note = PyUnicode_FromString(
            "Subclasses of built-in types are refused here: pass a plain str, for example str(value).");
        PyObject* added = note ? PyObject_CallMethod(error, "add_note", "O", note) : nullptr;
        Py_XDECREF(note);
        Py_XDECREF(added);
        if (added)
            PyErr_SetRaisedException(error);
        else
            Py_DECREF(error);
    }
    return false;
}

// A C++ exception on the way (the builders', or memory exhaustion) becomes the Python error.
PyObject* call(PyObject* callable, PyObject* const* args, std::size_t nargsf, PyObject* kwnames) {
    auto* self = reinterpret_cast<function_object_t*>(callable);
    const function_spec_t& spec = *self->spec;
    PyObject* result = guarded(
        [&]() -> PyObject* {
            // The slots borrow: the caller holds the arguments for the whole call and `self` holds
            // the defaults, so nothing is released afterwards.
            std::vector<PyObject*> slots(spec.arguments.size());
            if (!bind(spec, self->defaults, args, PyVectorcall_NARGS(nargsf), kwnames, slots.data())) return nullptr;
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (!passes_type_test(spec.arguments[i], slots[i])) return nullptr;
            return spec.body(spec, slots.data());
        },
        nullptr);
    // Placed after guarded, so that a failure of binding, type test or body gets the traceback
    // entry alike.
    if (!result) add_traceback((std::string(module_name) + "." + spec.name).c_str());
    return result;
}

PyObject* call_with_tuple(PyObject* callable, PyObject* args, PyObject* kwargs) {
    // Unpacks the tuple and dict and goes through the stored vectorcall pointer, so both ways of
    // calling bind alike.
    return PyVectorcall_Call(callable, args, kwargs);
}

void deallocate(PyObject* object) {
    auto* self = reinterpret_cast<function_object_t*>(object);
    PyTypeObject* type = Py_TYPE(object);
    // Untracked first, so that the collector cannot traverse a half-cleared object. The type is
    // released last because each instance of a heap type holds a reference to it; Py_CLEAR copes
    // with the nulls of a function that make_function gave up on.
    PyObject_GC_UnTrack(object);
    Py_CLEAR(self->name);
    Py_CLEAR(self->qualname);
    Py_CLEAR(self->module);
    Py_CLEAR(self->doc);
    Py_CLEAR(self->defaults);
    Py_CLEAR(self->annotations);
    PyObject_GC_Del(object);
    Py_DECREF(type);
}

int traverse(PyObject* object, visitproc visit, void* arg) {
    auto* self = reinterpret_cast<function_object_t*>(object);
    Py_VISIT(Py_TYPE(object));
    Py_VISIT(self->defaults);
    Py_VISIT(self->annotations);
    return 0;
}

PyObject* repr(PyObject* object) {
    return PyUnicode_FromFormat("<function %U at %p>", reinterpret_cast<function_object_t*>(object)->qualname, object);
}

#define ULVANE_FUNCTION_MEMBER(name, field) \
    { name, Py_T_OBJECT_EX, offsetof(function_object_t, field), Py_READONLY, nullptr }
// Py_T_OBJECT_EX raises AttributeError for a null field. `__vectorcalloffset__` is how a type made
// from a spec sets its vectorcall offset, which the vectorcall flag below needs.
PyMemberDef members[] = {
    ULVANE_FUNCTION_MEMBER("__name__", name),
    ULVANE_FUNCTION_MEMBER("__qualname__", qualname),
    ULVANE_FUNCTION_MEMBER("__module__", module),
    ULVANE_FUNCTION_MEMBER("__doc__", doc),
    ULVANE_FUNCTION_MEMBER("__defaults__", defaults),
    ULVANE_FUNCTION_MEMBER("__annotations__", annotations),
    {"__vectorcalloffset__", Py_T_PYSSIZET, offsetof(function_object_t, vectorcall), Py_READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr}};
#undef ULVANE_FUNCTION_MEMBER

PyType_Slot function_slots[] = {{Py_tp_call, reinterpret_cast<void*>(call_with_tuple)},
                                {Py_tp_dealloc, reinterpret_cast<void*>(deallocate)},
                                {Py_tp_traverse, reinterpret_cast<void*>(traverse)},
                                {Py_tp_repr, reinterpret_cast<void*>(repr)},
                                {Py_tp_members, members},
                                {0, nullptr}};

PyType_Spec function_spec{"ulvane.scattering.potential.function", static_cast<int>(sizeof(function_object_t)), 0,
                          Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HAVE_VECTORCALL |
                              Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
                          function_slots};

PyObject* default_of(const function_spec_t& spec, const argument_t& argument) {
    switch (argument.kind) {
        case argument_kind::parameter:
            return Py_NewRef(zero);
        case argument_kind::name:
            return PyUnicode_InternFromString(spec.default_name);
        case argument_kind::notes:
            return Py_NewRef(empty_str);
        default:
            return Py_NewRef(Py_None);
    }
}

PyObject* defaults_of(const function_spec_t& spec) {
    const std::size_t n = spec.arguments.size() - spec.required;
    // A new tuple holds nulls, which its deallocation accepts, so it can be dropped half-filled;
    // PyTuple_SET_ITEM takes over the reference to `value`.
    PyObject* defaults = PyTuple_New(static_cast<Py_ssize_t>(n));
    for (std::size_t i = 0; defaults && i < n; ++i) {
        PyObject* value = default_of(spec, spec.arguments[spec.required + i]);
        if (!value)
            Py_CLEAR(defaults);
        else
            PyTuple_SET_ITEM(defaults, static_cast<Py_ssize_t>(i), value);
    }
    return defaults;
}

PyObject* annotations_of() {
    // A new dict for each function, so that changing one function's `__annotations__` leaves the
    // others alone.
    return Py_BuildValue("{ssssss}", "name", "str", "notes", "str", "return", "cplx_functor_obj");
}

}  // namespace

int init_constants() {
    if (function_type) return 0;
    zero = PyFloat_FromDouble(0.0);
    empty_str = PyUnicode_New(0, 0);
    function_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&function_spec));
    return zero && empty_str && function_type ? 0 : -1;
}

std::string docstring_of(const function_spec_t& spec) {
    std::string doc = "\n    " + std::string(spec.summary) + "\n\n    Parameters:\n    -----------\n";
    for (const argument_t& argument : spec.arguments)
        doc +=
            "    " + std::string(argument.name) + " : " + argument.label + "\n        " + argument.description + "\n";
    doc +=
        "\n    Returns:\n    --------\n    cplx_functor_obj\n"
        "        The scattering potential as a complex functor.\n    ";
    return doc;
}

PyObject* make_function(const function_spec_t& spec) {
    // PyObject_GC_New leaves the fields past the header unset, so each one must be assigned, if
    // only to null, before the object is tracked or released.
    auto* self = PyObject_GC_New(function_object_t, function_type);
    if (!self) return nullptr;
    self->vectorcall = call;
    self->spec = &spec;
    self->name = PyUnicode_InternFromString(spec.name);
    self->qualname = Py_XNewRef(self->name);
    self->module = PyUnicode_InternFromString(module_name);
    self->doc = str_of(docstring_of(spec));
    self->defaults = defaults_of(spec);
    self->annotations = annotations_of();
    PyObject_GC_Track(self);
    auto* object = reinterpret_cast<PyObject*>(self);
    // `qualname` is the same object as `name` and needs no test. Dropping the object runs
    // deallocate, which releases the fields that were made.
    if (!self->name || !self->module || !self->doc || !self->defaults || !self->annotations) Py_CLEAR(object);
    return object;
}

}  // namespace ulvane::python::potential
