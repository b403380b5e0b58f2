// ulvane.scattering.mdb: radiation sources, and the wrappers of the database and its scattering
// factors, which this package's Python side only passes on.
#include <memory>
#include <string>

#include "ulvane/core/entities/setting_t.h"
#include "ulvane/scattering/mdb/mdb_abi.h"
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/mdb/sf_t.h"
#include "ulvane/scattering/source/source_h.h"
#include "ulvane/scattering/source/source_t.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using scattering::source_t;
using wrapper = wrapper_type_t<source_t, source_vtable_t>;

PyObject* convert(PyObject* source) {
    // Each None gets a wrapper of its own, so re-initialising one does not change another.
    if (source == Py_None) return wrapper::wrap(source_t());
    if (PyObject_TypeCheck(source, wrapper::type)) return Py_NewRef(source);
    return PyErr_Format(PyExc_TypeError, "expected a source_obj or None, not %T", source);
}

// Aggregate initialisation fills the base first: the operations common to wrappers, then the
// conversion that source_vtable_t adds.
constexpr source_vtable_t source_table{wrapper::common_operations, convert};

// The radiation kinds by name, as the library numbers them.
int radiation_kind(const std::string& radiation) {
    // The comparison is exact, so "Xray" raises ValueError. The kinds are 0 and 1, which leaves -1
    // free as the error result that init tests.
    if (radiation == "xray") return 0;
    if (radiation == "neutron") return 1;
    PyErr_Format(PyExc_ValueError, "radiation must be \"xray\" or \"neutron\", not \"%s\"", radiation.c_str());
    return -1;
}

int init(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"wavelength", "units", "radiation", nullptr};
    // These values stand when an argument is omitted, as PyArg_ParseTupleAndKeywords then leaves
    // the variable alone: source_obj() makes an "xray" source of wavelength 1.54 in units "A".
    double wavelength = 1.54;
    const char* units = "A";
    const char* radiation = "xray";
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|dss:source_obj", const_cast<char**>(keywords), &wavelength, &units,
                                     &radiation))
        return -1;
    // Checked before the handle is touched, so an unknown radiation in a repeated `__init__`
    // leaves the wrapper as it was.
    const int kind = radiation_kind(radiation);
    if (kind < 0) return -1;
    return guarded(
        [&] {
            // The new source is complete before reset is entered, so an exception while building
            // it keeps the old handle in place. The raw pointer passes to the wrapper; nothing
            // here deletes it.
            wrapper::reset(
                self, new source_t(std::make_unique<scattering::source::source_h<source_t>>(
                          kind, core::setting_t::make_bound_double("Wavelength", wavelength, 0.0, 1e300, "", false),
                          core::setting_t::make_from_strings("Wavelength units", units, ""))));
            return 0;
        },
        -1);
}

PyObject* get_wavelength(PyObject* self, void*) {
    const source_t* source = wrapper::handle(self);
    return source ? guarded([&] { return PyFloat_FromDouble(source->get_wavelength()); }, nullptr) : nullptr;
}

// Without a setter, assigning to the wavelength raises AttributeError; a repeated `__init__`
// replaces the whole source instead.
PyGetSetDef properties[] = {{"wavelength", get_wavelength, nullptr, "The wavelength in its units.", nullptr},
                            {nullptr, nullptr, nullptr, nullptr, nullptr}};

int exec(PyObject* module) {
    // source_table goes in with source_obj alone; the other three types pass no table, and mdb_obj
    // states its larger size. The first failure ends the chain.
    if (wrapper::add_to_module(
            module, "ulvane.scattering.mdb.source_obj",
            {{Py_tp_doc, const_cast<char*>("source_obj(wavelength=1.54, units='A', radiation='xray')\n\n"
                                           "A radiation source: \"xray\" or \"neutron\" of one wavelength.")},
             {Py_tp_init, reinterpret_cast<void*>(init)},
             {Py_tp_getset, properties}},
            source_table) < 0 ||
        add_opaque_type<scattering::sf_t>(module, "ulvane.scattering.mdb.sf_obj", "A scattering factor.") < 0 ||
        add_opaque_type<scattering::sfq_t>(module, "ulvane.scattering.mdb.sfq_obj",
                                           "A q-dependent scattering factor.") < 0 ||
        add_opaque_type<scattering::mdb_t, mdb_obj_size>(module, "ulvane.scattering.mdb.mdb_obj",
                                                         "A material database.") < 0)
        return -1;
    return 0;
}

PyModuleDef definition = {PyModuleDef_HEAD_INIT,
                          "mdb",
                          "Radiation sources and the material database.",
                          0,
                          nullptr,
                          module_slots<exec>,
                          nullptr,
                          nullptr,
                          nullptr};

}  // namespace

}  // namespace ulvane::python

// PyModuleDef_Init only prepares the definition; the types appear when the import system runs exec
// on the new module.
PyMODINIT_FUNC PyInit_mdb() { return PyModuleDef_Init(&ulvane::python::definition); }
