// ulvane.scattering.geometry: polygon-mesh geometries, and the conversion of a Python point into
// a vertex of parameters that the package's modules share.
#include <string>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/parameter_conversion.h"
#include "ulvane/scattering/geometry/geometry_abi.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using core::parameter_t;
using scattering::vertex_t;
using wrapper = wrapper_type_t<scattering::geometry_t>;

vertex_t origin() {
    return {parameter_t::make_from_value(0.0), parameter_t::make_from_value(0.0), parameter_t::make_from_value(0.0)};
}

// Never throws: it is called through a C function pointer.
vertex_t list_to_vertex(PyObject* name, PyObject* value) {
    vertex_t vertex;
    try {
        if (value == Py_None) return origin();
        std::string prefix;
        if (!string_of(name, "the vertex name", prefix)) return vertex;
        // The type test runs first, so that PySequence_Size is asked only of a list or tuple; a
        // three-letter string is refused although it has a length of 3.
        if (!(PyList_Check(value) || PyTuple_Check(value)) || PySequence_Size(value) != 3) {
            PyErr_Format(PyExc_TypeError, "a point must be None or a list [x, y, z], not %T", value);
            return vertex;
        }
        // Pointers into `vertex` let one loop fill its three fields; under the name "Centre", item
        // 1 goes to vertex.y as "Centre Y".
        parameter_t* coordinates[] = {&vertex.x, &vertex.y, &vertex.z};
        const char* suffixes[] = {" X", " Y", " Z"};
        for (Py_ssize_t i = 0; i < 3; ++i) {
            // PySequence_GetItem gives a new reference, or null with an error set; the && then
            // skips the conversion, and Py_XDECREF accepts the null.
            PyObject* item = PySequence_GetItem(value, i);
            const bool converted = item && parameter_of(item, prefix + suffixes[i], *coordinates[i]);
            Py_XDECREF(item);
            // When Y fails after X has been converted, the filled X is dropped too, so that a
            // failure gives no half-filled vertex.
            if (!converted) return {};
        }
    } catch (...) {
        set_error_from_current_exception();
        return {};
    }
    return vertex;
}

// box(wx, wy, wz): the box of these widths centred on the origin.
PyObject* box(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"wx", "wy", "wz", nullptr};
    PyObject *wx = nullptr, *wy = nullptr, *wz = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OOO:box", const_cast<char**>(keywords), &wx, &wy, &wz))
        return nullptr;
    parameter_t widths[3];
    if (!parameter_of(wx, "Box Wx", widths[0]) || !parameter_of(wy, "Box Wy", widths[1]) ||
        !parameter_of(wz, "Box Wz", widths[2]))
        return nullptr;
    // An exception from building or wrapping the geometry must not unwind into the interpreter's C
    // code; guarded turns it into a Python error and returns the null given last.
    return guarded(
        [&] {
            const auto zero = [] { return parameter_t::make_from_value(0.0); };
            return wrapper::wrap(scattering::geometry::make_box_geometry(widths[0], widths[1], widths[2], "FF0000",
                                                                         "Box", "", origin(), zero(), zero(), zero()));
        },
        nullptr);
}

// The cast through void* fits a three-argument function into the two-argument PyCFunction;
// METH_KEYWORDS makes the interpreter call it with all three. METH_STATIC makes it callable as
// geometry_obj.box, without an instance.
PyMethodDef methods[] = {
    {"box", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(box)), METH_VARARGS | METH_KEYWORDS | METH_STATIC,
     "box(wx, wy, wz)\n\nThe box of these widths, centred on the origin."},
    {nullptr, nullptr, 0, nullptr}};

int exec(PyObject* module) {
    if (wrapper::add_to_module(module, "ulvane.scattering.geometry.geometry_obj",
                               {{Py_tp_doc, const_cast<char*>("A polygon-mesh geometry; made by geometry_obj.box.")},
                                {Py_tp_methods, methods}}) < 0)
        return -1;
    return export_function(module, list_to_vertex_abi, &list_to_vertex);
}

PyModuleDef definition = {PyModuleDef_HEAD_INIT,
                          "geometry",
                          "Polygon-mesh geometries.",
                          0,
                          nullptr,
                          module_slots<exec>,
                          nullptr,
                          nullptr,
                          nullptr};

}  // namespace

}  // namespace ulvane::python

// Returns the definition and not a module: the import system then makes the module and runs exec
// from the slots.
PyMODINIT_FUNC PyInit_geometry() { return PyModuleDef_Init(&ulvane::python::definition); }
