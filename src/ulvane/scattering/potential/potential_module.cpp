// ulvane.scattering.potential: start-up. Create refuses a second interpreter and hands out the
// one module object; exec imports the sibling types and functions that the six functions use,
// then creates them. Nothing is torn down: the module lives as long as the process.
#include <cstdint>

#include "ulvane/scattering/potential/argument_binding.h"
#include "ulvane/scattering/potential/potential_module.h"

// Exported by CPython for extension modules that add frames of their own to a traceback.
extern "C" void _PyTraceback_Add(const char* funcname, const char* filename, int lineno);

namespace ulvane::python::potential {

imports_t imports;

void add_traceback(const char* name) { _PyTraceback_Add(name, "ulvane/scattering/potential", 0); }

namespace {

std::int64_t first_interpreter = -1;
PyObject* stored_module = nullptr;

const char module_doc[] =
    "\n"
    "Scattering potentials\n"
    "=====================\n"
    "\n"
    "This module builds complex functors (``cplx_functor_obj``) for the scattering\n"
    "potential as a function of ``qx``, ``qy`` and ``qz`` from a material and a shape\n"
    "or geometry. An optional radiation source and optional size-distribution widths\n"
    "(where applicable) are passed through to the native implementation. The argument\n"
    "``pos`` replicates the same potential at multiple positions.\n"
    "\n"
    "Functions\n"
    "---------\n"
    "\n"
    "- :func:`potential` \u2014 ``shape_obj`` plus ``material_obj`` (general case).\n"
    "- :func:`shape` \u2014 ``geometry_obj`` plus ``material_obj`` (backward-compatible).\n"
    "- :func:`box`, :func:`sphere`, :func:`cylinder`, :func:`pyramid` \u2014 shortcuts for\n"
    "  common shapes.\n";

// Copies the spec's attribute to the module's dict; a missing attribute is skipped.
int copy_spec_attribute(PyObject* spec, PyObject* dict, const char* from, const char* to, bool skip_none) {
    PyObject* value = nullptr;
    if (PyObject_GetOptionalAttrString(spec, from, &value) < 0) return -1;
    if (!value) return 0;
    const int status = skip_none && value == Py_None ? 0 : PyDict_SetItemString(dict, to, value);
    Py_DECREF(value);
    return status;
}

PyObject* create(PyObject* spec, PyModuleDef*) {
    const std::int64_t current = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (current == -1) return nullptr;
    if (first_interpreter == -1) {
        first_interpreter = current;
    } else if (current != first_interpreter) {
        PyErr_SetString(PyExc_ImportError,
                        "Interpreter change detected - this module can only be loaded into one interpreter per "
                        "process.");
        return nullptr;
    }
    if (stored_module) return Py_NewRef(stored_module);
    PyObject* name = PyObject_GetAttrString(spec, "name");
    PyObject* module = name ? PyModule_NewObject(name) : nullptr;
    Py_XDECREF(name);
    if (!module) return nullptr;
    PyObject* dict = PyModule_GetDict(module);
    if (copy_spec_attribute(spec, dict, "loader", "__loader__", false) < 0 ||
        copy_spec_attribute(spec, dict, "origin", "__file__", false) < 0 ||
        copy_spec_attribute(spec, dict, "parent", "__package__", false) < 0 ||
        copy_spec_attribute(spec, dict, "submodule_search_locations", "__path__", true) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}

int warn_on_version_mismatch() {
    const int major = static_cast<int>((Py_Version >> 24) & 0xff);
    const int minor = static_cast<int>((Py_Version >> 16) & 0xff);
    if (major == 3 && minor == 13) return 0;
    return PyErr_WarnFormat(PyExc_RuntimeWarning, 1,
                            "compile time Python version %d.%d of module '%.100s' %s runtime version %d.%d", 3, 13,
                            module_name, "does not match", major, minor);
}

int register_in_sys_modules(PyObject* module) {
    PyObject* modules = PyImport_GetModuleDict();
    const int present = PyDict_ContainsString(modules, module_name);
    if (present != 0) return present < 0 ? -1 : 0;
    return PyDict_SetItemString(modules, module_name, module);
}

// The built-in `all`, which the position conversion's checks stand for.
int require_builtin_all() {
    PyObject* all = nullptr;
    const int found = PyDict_GetItemStringRef(PyEval_GetBuiltins(), "all", &all);
    Py_XDECREF(all);
    if (found != 0) return found > 0 ? 0 : -1;
    PyObject* name = PyUnicode_FromString("all");
    if (name) PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    Py_XDECREF(name);
    return -1;
}

// The sibling types in import order, each with its instance size; those that the functions use
// are kept.
struct type_import_t {
    const char* module;
    const char* name;
    Py_ssize_t size;
    PyTypeObject** kept;
    const void** table;
};

int import_types() {
    const void* cplx_functor_table = nullptr;
    const void* source_table = nullptr;
    const void* unused = nullptr;
    const type_import_t types[] = {
        {"builtins", "type", 928, nullptr, nullptr},
        {geometry_module, "geometry_obj", wrapper_size, &imports.geometry, &unused},
        {"ulvane.core.array", "double_array_obj", wrapper_size, nullptr, &unused},
        {"ulvane.core.array", "mask_array_obj", wrapper_size, nullptr, &unused},
        {"ulvane.core.array", "cplx_array_obj", wrapper_size, nullptr, &unused},
        {"ulvane.scattering.shape", "shape_obj", wrapper_size, &imports.shape, &unused},
        {mdb_module, "source_obj", wrapper_size, &imports.source, &source_table},
        {mdb_module, "sf_obj", wrapper_size, nullptr, &unused},
        {mdb_module, "sfq_obj", wrapper_size, nullptr, &unused},
        {mdb_module, "mdb_obj", mdb_obj_size, nullptr, &unused},
        {entities_module, "setting_obj", wrapper_size, nullptr, &unused},
        {entities_module, "variable_obj", wrapper_size, &imports.variable, &unused},
        {entities_module, "parameter_obj", wrapper_size, &imports.parameter, &unused},
        {entities_module, "constraint_obj", wrapper_size, nullptr, &unused},
        {entities_module, "bool_functor_obj", wrapper_size, nullptr, &unused},
        {entities_module, "functor_obj", wrapper_size, nullptr, &unused},
        {entities_module, "cplx_functor_obj", wrapper_size, &imports.cplx_functor, &cplx_functor_table},
        {"ulvane.scattering.material", "unitcell_obj", wrapper_size, nullptr, &unused},
        {"ulvane.scattering.material", "material_obj", wrapper_size, &imports.material, &unused},
    };
    for (const type_import_t& t : types) {
        PyTypeObject* type = import_type(t.module, t.name, t.size, t.table);
        if (!type) return -1;
        if (t.kept)
            Py_XSETREF(*t.kept, type);
        else
            Py_DECREF(type);
    }
    imports.cplx_functor_table = static_cast<const cplx_functor_vtable_t*>(cplx_functor_table);
    imports.source_table = static_cast<const source_vtable_t*>(source_table);
    return 0;
}

int import_functions() {
    imports.list_to_vertex = import_function(list_to_vertex_abi);
    return imports.list_to_vertex ? 0 : -1;
}

// _repr_object, decode and encode of ulvane.core.common, as attributes of the module.
int bind_common_functions(PyObject* module) {
    PyObject* common = PyImport_ImportModule("ulvane.core.common");
    if (!common) return -1;
    int status = 0;
    for (const char* name : {"_repr_object", "decode", "encode"}) {
        PyObject* value = nullptr;
        if (PyObject_GetOptionalAttrString(common, name, &value) < 0) {
            status = -1;
            break;
        }
        if (!value) {
            PyObject* full = PyUnicode_FromFormat("ulvane.core.common.%s", name);
            if (full && PyDict_GetItemRef(PyImport_GetModuleDict(), full, &value) == 0) {
                PyObject* shown = PyUnicode_FromString(name);
                if (shown) PyErr_Format(PyExc_ImportError, "cannot import name %S", shown);
                Py_XDECREF(shown);
            }
            Py_XDECREF(full);
        }
        if (!value || PyModule_Add(module, name, value) < 0) {
            status = -1;
            break;
        }
    }
    Py_DECREF(common);
    return status;
}

int set_all(PyObject* module) {
    return PyModule_Add(module, "__all__",
                        Py_BuildValue("[ssssss]", "potential", "box", "sphere", "cylinder", "pyramid", "shape"));
}

int fill(PyObject* module) {
    if (PyModule_Add(module, "__builtins__", PyImport_ImportModule("builtins")) < 0 || warn_on_version_mismatch() < 0 ||
        init_constants() < 0 || register_in_sys_modules(module) < 0 || require_builtin_all() < 0 ||
        import_types() < 0 || import_functions() < 0 || bind_common_functions(module) < 0 || set_all(module) < 0 ||
        init_functions(module) < 0)
        return -1;
    return PyModule_Add(module, "__test__", PyDict_New());
}

int exec(PyObject* module) {
    if (stored_module) {
        if (stored_module == module) return 0;
        PyErr_SetString(PyExc_RuntimeError,
                        "Module 'potential' has already been imported. Re-initialisation is not supported.");
        return -1;
    }
    stored_module = Py_NewRef(module);
    imports.module = module;
    if (fill(module) == 0) return 0;
    add_traceback("init ulvane.scattering.potential");
    imports.module = nullptr;
    Py_CLEAR(stored_module);
    return -1;
}

PyModuleDef_Slot slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(create)}, {Py_mod_exec, reinterpret_cast<void*>(exec)}, {0, nullptr}};

PyModuleDef definition = {PyModuleDef_HEAD_INIT, "potential", module_doc, 0, nullptr, slots, nullptr, nullptr, nullptr};

}  // namespace

}  // namespace ulvane::python::potential

PyMODINIT_FUNC PyInit_potential() { return PyModuleDef_Init(&ulvane::python::potential::definition); }
