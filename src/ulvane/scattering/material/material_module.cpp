// ulvane.scattering.material: materials, built here from their scattering length density, and
// the unit-cell wrapper, which this package's Python side only passes on.
#include <memory>
#include <string>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/parameter_conversion.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/unitcell_t.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using scattering::material_t;
using wrapper = wrapper_type_t<material_t>;

// amorphous(sld_re, sld_im=0.0, name='Material'): SLD in 1/A^2; numbers or parameter_obj.
PyObject* amorphous(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"sld_re", "sld_im", "name", nullptr};
    PyObject *sld_re = nullptr, *sld_im = nullptr;
    const char* name = "Material";
    // `sld_im` stays null when it is omitted. The parsed values are borrowed from the call's
    // arguments, the characters of `name` included, so none of them is released here.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|Os:amorphous", const_cast<char**>(keywords), &sld_re, &sld_im,
                                     &name))
        return nullptr;
    // Both branches give an owned reference, so that the one Py_DECREF below fits a passed value
    // and the 0.0 made here alike.
    PyObject* im_value = sld_im ? Py_NewRef(sld_im) : PyFloat_FromDouble(0.0);
    if (!im_value) return nullptr;
    core::parameter_t re, im;
    // The name prefixes both parameters: "Si" gives "Si SLD re" and "Si SLD im". A failed real
    // part stops the && before the imaginary part is converted.
    const bool converted = parameter_of(sld_re, std::string(name) + " SLD re", re) &&
                           parameter_of(im_value, std::string(name) + " SLD im", im);
    Py_DECREF(im_value);
    if (!converted) return nullptr;
    return guarded(
        [&] {
            // The handler belongs to a unique_ptr until make_from_handler takes it, so an
            // exception before then frees it.
            material_t material =
                material_t::make_from_handler(std::make_unique<scattering::material::amorphous_material_h<material_t>>(
                    re, im, core::parameter_t::make_from_value(0.0), false));
            material.set_name(name);
            return wrapper::wrap(material);
        },
        nullptr);
}

// A null handle goes back as null, which the interpreter reads as a raised error; the name itself
// is read inside guarded, since building the string may throw.
PyObject* get_name(PyObject* self, void*) {
    const material_t* material = wrapper::handle(self);
    return material ? guarded([&] { return str_of(material->get_name()); }, nullptr) : nullptr;
}

PyMethodDef methods[] = {
    {"amorphous", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(amorphous)),
     METH_VARARGS | METH_KEYWORDS | METH_STATIC,
     "amorphous(sld_re, sld_im=0.0, name='Material')\n\nA material of this scattering length density (1/A^2)."},
    {nullptr, nullptr, 0, nullptr}};

// The null setter makes `name` read-only: assigning to it raises AttributeError.
PyGetSetDef properties[] = {{"name", get_name, nullptr, "The material's name.", nullptr},
                            {nullptr, nullptr, nullptr, nullptr, nullptr}};

// The || chain stops at the first type that cannot be added, so unitcell_obj is tried only after
// material_obj has succeeded, and -1 makes the import fail.
int exec(PyObject* module) {
    if (wrapper::add_to_module(module, "ulvane.scattering.material.material_obj",
                               {{Py_tp_doc, const_cast<char*>("A material; made by material_obj.amorphous.")},
                                {Py_tp_methods, methods},
                                {Py_tp_getset, properties}}) < 0 ||
        add_opaque_type<scattering::unitcell_t>(module, "ulvane.scattering.material.unitcell_obj", "A unit cell.") < 0)
        return -1;
    return 0;
}

PyModuleDef definition = {PyModuleDef_HEAD_INIT,
                          "material",
                          "Materials and unit cells.",
                          0,
                          nullptr,
                          module_slots<exec>,
                          nullptr,
                          nullptr,
                          nullptr};

}  // namespace

}  // namespace ulvane::python

// Hands over the definition alone; exec has not run yet when this returns.
PyMODINIT_FUNC PyInit_material() { return PyModuleDef_Init(&ulvane::python::definition); }
