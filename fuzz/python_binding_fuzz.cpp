// The argument binding of ulvane.scattering.potential: its six functions, called in an embedded
// interpreter with arguments decoded from the bytes. Byte 0 picks the function, byte 1 the number
// of positional arguments, one byte each picks them from a pool of values, and each pair of bytes
// after them a keyword and its value (python_binding_picks.h).
//
// Any exception is a fine answer, except a SystemError (a broken C-API promise). Where the binding
// or a type test must refuse the call, the answer must be that TypeError with its message; a call
// that succeeds must give a cplx_functor_obj of the given name and notes that evaluates without a
// crash, and no call may change its arguments.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/python_binding_picks.h"

namespace {

PyObject* functions = nullptr;
PyObject* keywords = nullptr;
PyObject* pool = nullptr;
PyObject* run = nullptr;

// The values and the independent check of each call, in Python.
const char setup[] = R"py(
import math
from ulvane.core.entities import cplx_functor_obj, parameter_obj, variable_obj
from ulvane.scattering import potential
from ulvane.scattering.geometry import geometry_obj
from ulvane.scattering.material import material_obj
from ulvane.scattering.mdb import source_obj
from ulvane.scattering.shape import shape_obj

class Text(str): pass
class Variable(variable_obj): pass
class Points(list): pass
class RaisingInt(int):
    def __float__(self): raise ValueError("no float")

def bare(wrapper_type):
    return wrapper_type.__new__(wrapper_type)

p = parameter_obj(2.0, "p")

# The functions' arguments, the number of required ones and the default name.
ARGUMENTS = {
    "potential": ("qx qy qz shp mat src pos name notes", 5, "Potential"),
    "shape": ("qx qy qz mat geom swx swy swz pos name notes", 5, "Potential"),
    "box": ("qx qy qz mat wx wy wz swx swy swz src pos name notes", 7, "Box"),
    "sphere": ("qx qy qz mat radius sw src pos name notes", 5, "Sphere"),
    "cylinder": ("qx qy qz mat radius height swp swz src pos name notes", 6, "Cylinder"),
    "pyramid": ("qx qy qz mat wx_bot wx_top wy_bot wy_top center_bot center_top swx swy swz src pos name notes", 8,
                "Pyramid"),
}
WRAPPED = {"qx": variable_obj, "qy": variable_obj, "qz": variable_obj, "shp": shape_obj, "mat": material_obj,
           "geom": geometry_obj}

class Fault(Exception): pass

def count_error(function, few, number, given):
    return f"{function}() takes {'at least' if few else 'at most'} {number} positional arguments ({given} given)"

def type_error(argument, value):
    if argument in WRAPPED:
        expected = WRAPPED[argument]
        refused = not isinstance(value, expected)
    elif argument == "src":
        expected = source_obj
        refused = value is not None and not isinstance(value, source_obj)
    elif argument in ("name", "notes"):
        expected = str
        refused = type(value) is not str
    else:
        return None
    if refused:
        return f"Argument '{argument}' has incorrect type (expected {expected.__name__}, got {type(value).__name__})"

# The TypeError that binding and type tests must raise (or None), and the bound arguments.
def expected_refusal(function, args, kwargs):
    names, required, default_name = ARGUMENTS[function]
    names = names.split()
    if len(args) > len(names):
        return count_error(function, False, len(names), len(args)), None
    if not kwargs and len(args) < required:
        return count_error(function, True, required, len(args)), None
    slots = dict(zip(names, args))
    for key, value in kwargs.items():
        if key not in names:
            return f"{function}() got an unexpected keyword argument '{key}'", None
        if names.index(key) < len(args):
            return f"{function}() got multiple values for keyword argument '{key}'", None
        slots[str(key)] = value
    for index, argument in enumerate(names[:required]):
        if argument not in slots:
            return count_error(function, True, required, index), None
    slots.setdefault("name", default_name)
    slots.setdefault("notes", "")
    for argument in names:
        if argument in slots and (error := type_error(argument, slots[argument])):
            return error, None
    return None, slots

def value_of(wrapper):
    try:
        return wrapper.value
    except TypeError:
        return None  # made by __new__ alone

# What a call must leave as it was: the containers and the values of the parameters and variables.
def state():
    return [repr(v) if isinstance(v, (list, tuple, dict)) else value_of(v)
            for v in pool if isinstance(v, (list, tuple, dict, parameter_obj, variable_obj))]

def run(index, args, kwargs):
    function = functions[index]
    refusal, slots = expected_refusal(function.__name__, args, kwargs)
    before = state()
    try:
        result = function(*args, **kwargs)
    except SystemError as error:
        raise Fault(f"SystemError {error}")
    except Exception as error:
        if refusal is not None and (type(error) is not TypeError or str(error) != refusal):
            raise Fault(f"expected TypeError {refusal!r}, got {error!r}")
        failed = True
    else:
        failed = False
    if state() != before:
        raise Fault("a call changed its arguments")
    if failed:
        return
    if refusal is not None:
        raise Fault(f"succeeded, expected TypeError {refusal!r}")
    if type(result) is not cplx_functor_obj:
        raise Fault(f"a {type(result).__name__} result")
    if (result.name, result.notes) != (slots["name"], slots["notes"]):
        raise Fault(f"name and notes {(result.name, result.notes)!r}, given {(slots['name'], slots['notes'])!r}")
    try:
        result(*[0.1] * len(result.variables))
    except SystemError as error:
        raise Fault(f"SystemError at evaluation: {error}")
    except Exception:
        pass
)py";

// The lists of the picks, in index order, as Python source.
std::string pick_lists() {
#define ULVANE_FUZZ_FUNCTION(name) "potential." #name ", "
#define ULVANE_FUZZ_EXPRESSION(name, expression) expression ", "
    return "functions = [" ULVANE_FUZZ_FUNCTIONS(ULVANE_FUZZ_FUNCTION) "]\n"
           "keywords = [" ULVANE_FUZZ_KEYWORDS(ULVANE_FUZZ_EXPRESSION) "]\n"
           "pool = [" ULVANE_FUZZ_VALUES(ULVANE_FUZZ_EXPRESSION) "]\n";
#undef ULVANE_FUZZ_EXPRESSION
#undef ULVANE_FUZZ_FUNCTION
}

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz fault: %s\n", what);
    if (PyErr_Occurred()) PyErr_Print();
    std::fflush(stderr);
    std::abort();
}

PyObject* global(PyObject* globals, const char* name) {
    PyObject* value = PyDict_GetItemString(globals, name);
    if (!value) fault(name);
    return Py_NewRef(value);
}

void start_interpreter() {
    // Python's own allocator would hide the objects from the sanitizers.
    PyPreConfig preconfig;
    PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
    if (PyStatus_Exception(Py_PreInitialize(&preconfig))) fault("the interpreter does not pre-initialise");
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    const bool started = !PyStatus_Exception(PyConfig_SetBytesString(&config, &config.home, ULVANE_FUZZ_PYTHON_HOME)) &&
                         !PyStatus_Exception(Py_InitializeFromConfig(&config));
    PyConfig_Clear(&config);
    if (!started) fault("the interpreter does not start");
    PyObject* sys_path = PySys_GetObject("path");
    PyObject* tree = PyUnicode_FromString(ULVANE_FUZZ_PYTHON_TREE);
    if (!sys_path || !tree || PyList_Insert(sys_path, 0, tree) < 0) fault("sys.path");
    Py_DECREF(tree);
    PyObject* globals = PyDict_New();
    if (!globals || PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) < 0) fault("globals");
    const std::string code = setup + pick_lists();
    PyObject* done = PyRun_String(code.c_str(), Py_file_input, globals, globals);
    if (!done) fault("the setup code failed");
    Py_DECREF(done);
    functions = global(globals, "functions");
    keywords = global(globals, "keywords");
    pool = global(globals, "pool");
    run = global(globals, "run");
    Py_DECREF(globals);
    // Each input collects its own garbage, and so empties Python's free lists: otherwise the leak
    // check after an input would see objects that a later input frees. The objects made so far
    // are left out of those collections.
    PyObject* frozen = PyRun_String("import gc\ngc.disable()\ngc.collect()\ngc.freeze()\n", Py_file_input,
                                    PyEval_GetBuiltins(), nullptr);
    if (!frozen) fault("gc.freeze");
    Py_DECREF(frozen);
}

PyObject* pick(PyObject* list, std::uint8_t byte) { return PyList_GET_ITEM(list, byte % PyList_GET_SIZE(list)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_interpreter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t positional = std::min<std::size_t>(data[1] % 20, size - 2);
    PyObject* args = PyTuple_New(static_cast<Py_ssize_t>(positional));
    PyObject* kwargs = PyDict_New();
    if (!args || !kwargs) fault("no memory for the arguments");
    for (std::size_t i = 0; i < positional; ++i)
        PyTuple_SET_ITEM(args, static_cast<Py_ssize_t>(i), Py_NewRef(pick(pool, data[2 + i])));
    for (std::size_t i = 2 + positional; i + 1 < size; i += 2)
        if (PyDict_SetItem(kwargs, pick(keywords, data[i]), pick(pool, data[i + 1])) < 0) fault("keywords");
    PyObject* index = PyLong_FromLong(data[0] % PyList_GET_SIZE(functions));
    PyObject* checked = index ? PyObject_CallFunctionObjArgs(run, index, args, kwargs, nullptr) : nullptr;
    if (!checked) fault("the call broke a promise");
    Py_DECREF(checked);
    Py_DECREF(index);
    Py_DECREF(args);
    Py_DECREF(kwargs);
    PyGC_Collect();
    return 0;
}
