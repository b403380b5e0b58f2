// ulvane.core.entities: the wrapper types of the entity model's handles.
#include "ulvane/core/entities/entities_module.h"

namespace ulvane::python {

namespace {

int init_hooks(PyObject*) { return install_python_hook_table(); }

// The hook table goes in first, before any wrapper can attach itself to an entity.
constexpr int (*parts[])(PyObject*) = {init_hooks,         init_variable_obj,       init_setting_obj,
                                       init_parameter_obj, init_opaque_entity_objs, init_cplx_functor_obj};

int exec(PyObject* module) {
    for (auto* init : parts)
        if (init(module) < 0) return -1;
    return 0;
}

PyModuleDef definition = {PyModuleDef_HEAD_INIT,
                          "entities",
                          "Variables, settings and the other entity handles.",
                          0,
                          nullptr,
                          module_slots<exec>,
                          nullptr,
                          nullptr,
                          nullptr};

}  // namespace

}  // namespace ulvane::python

PyMODINIT_FUNC PyInit_entities() { return PyModuleDef_Init(&ulvane::python::definition); }
