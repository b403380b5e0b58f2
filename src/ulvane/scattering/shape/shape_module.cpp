// ulvane.scattering.shape: particle shapes at the origin, built from numbers or parameter_obj,
// each converted under the shape's name and the parameter's ("Box Wx", ...).
#include <array>
#include <cstddef>
#include <string>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/parameter_conversion.h"
#include "ulvane/scattering/geometry/geometry_abi.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/shape/pyramid_shape_h.h"
#include "ulvane/scattering/shape/shape_abi.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using core::parameter_t;
using scattering::shape_t;
using scattering::vertex_t;
using wrapper = wrapper_type_t<shape_t, shape_vtable_t>;

// Handed unchanged to the make_ call of each shape; the Python signatures offer no argument for
// it.
constexpr const char* color = "FF0000";

// Null until exec has imported it. exec adds shape_obj only after that, so pyramid can't be
// reached from Python while this is still null.
list_to_vertex_t* list_to_vertex = nullptr;

// The three coordinates come from separate make_from_value calls on each use; nothing is kept
// between shapes.
vertex_t origin() {
    return {parameter_t::make_from_value(0.0), parameter_t::make_from_value(0.0), parameter_t::make_from_value(0.0)};
}

// At most six arguments: the format's slots are filled in order, the rest stay NULL.
using arguments_t = std::array<PyObject*, 6>;

bool parse(PyObject* args, PyObject* kwargs, const char* format, const char* const* keywords, arguments_t& given) {
    // PyArg_ParseTupleAndKeywords leaves the slot of an optional argument untouched when the
    // caller omits it, so the nulls set here are what later marks an argument as not given.
    given.fill(nullptr);
    // All six addresses are passed whatever the format; the parser reads only as many as the
    // format has units. The stored objects are borrowed from args and kwargs, so they may be used
    // only while the calling method runs.
    return PyArg_ParseTupleAndKeywords(args, kwargs, format, const_cast<char**>(keywords), &given[0], &given[1],
                                       &given[2], &given[3], &given[4], &given[5]);
}

// The first N arguments as parameters named `prefix` + " " + the suffix of each; an argument not
// given is 0.0. False with the Python error set.
template <std::size_t N>
bool parameters_of(const arguments_t& given, const char* prefix, const char* const (&suffixes)[N],
                   std::array<parameter_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i) {
        // Both branches yield a new reference, so the single Py_XDECREF below fits either. For
        // sphere(5), given[1] is null and "Sphere sw" is converted from 0.0. An explicit None is
        // not null and goes to parameter_of as it is.
        PyObject* value = given[i] ? Py_NewRef(given[i]) : PyFloat_FromDouble(0.0);
        const bool converted = value && parameter_of(value, std::string(prefix) + " " + suffixes[i], out[i]);
        Py_XDECREF(value);
        if (!converted) return false;
    }
    return true;
}

// Both the factory call and the wrapping run inside guarded, so a C++ exception from build()
// reaches Python as an error with a NULL result. The lambdas may capture the caller's locals by
// reference because build runs before this returns.
template <class Build>
PyObject* made(Build&& build) {
    return guarded([&] { return wrapper::wrap(build()); }, nullptr);
}

PyObject* box(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* const keywords[] = {"wx", "wy", "wz", "swx", "swy", "swz", nullptr};
    // Must stay in the order of keywords, since both are matched to slots by index: in box(1, 2,
    // 3, swy=0.1) the 0.1 lands in given[4] and becomes p[4], "Box swy", while p[3] and p[5] are
    // 0.0.
    static const char* const suffixes[] = {"Wx", "Wy", "Wz", "swx", "swy", "swz"};
    arguments_t given;
    std::array<parameter_t, 6> p;
    if (!parse(args, kwargs, "OOO|OOO:box", keywords, given) || !parameters_of(given, "Box", suffixes, p))
        return nullptr;
    return made(
        [&] { return scattering::make_box_shape(p[0], p[1], p[2], p[3], p[4], p[5], color, origin(), "Box", ""); });
}

PyObject* sphere(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* const keywords[] = {"radius", "sw", nullptr};
    static const char* const suffixes[] = {"Radius", "sw"};
    arguments_t given;
    std::array<parameter_t, 2> p;
    // The || keeps the order: conversion starts only after parsing succeeded, and either failure
    // leaves its Python error set for the NULL return.
    if (!parse(args, kwargs, "O|O:sphere", keywords, given) || !parameters_of(given, "Sphere", suffixes, p))
        return nullptr;
    return made([&] { return scattering::make_sphere_shape(p[0], p[1], color, origin(), "Sphere", ""); });
}

PyObject* cylinder(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* const keywords[] = {"radius", "height", "swp", "swz", nullptr};
    // The four suffixes fix N at 4, so cylinder(2, 10, swz=0.5) gives p the values 2, 10, 0.0 and
    // 0.5, and the last two slots of given are not looked at.
    static const char* const suffixes[] = {"Radius", "Height", "swp", "swz"};
    arguments_t given;
    std::array<parameter_t, 4> p;
    if (!parse(args, kwargs, "OO|OO:cylinder", keywords, given) || !parameters_of(given, "Cylinder", suffixes, p))
        return nullptr;
    return made(
        [&] { return scattering::make_cylinder_shape(p[0], p[1], p[2], p[3], color, origin(), "Cylinder", ""); });
}

// The pyramid's centres through list_to_vertex: None is the origin.
bool centre_of(PyObject* given, const char* name, vertex_t& out) {
    PyObject* text = PyUnicode_FromString(name);
    if (!text) return false;
    // An omitted centre is passed as None, so leaving it out and writing None give the same
    // vertex.
    out = list_to_vertex(text, given ? given : Py_None);
    Py_DECREF(text);
    // The vertex comes back by value and can't signal failure, so the error indicator is the only
    // sign of it. This relies on no Python error being set on entry.
    return !PyErr_Occurred();
}

PyObject* pyramid(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* const keywords[] = {"wx_bot", "wx_top", "wy_bot", "wy_top", "center_bot", "center_top", nullptr};
    // Only the four widths go through parameters_of; given[4] and given[5] hold the centres and
    // are converted by centre_of instead.
    static const char* const suffixes[] = {"Wx Bot", "Wx Top", "Wy Bot", "Wy Top"};
    arguments_t given;
    std::array<parameter_t, 4> p;
    vertex_t bottom, top;
    if (!parse(args, kwargs, "OOOO|OO:pyramid", keywords, given) || !parameters_of(given, "Pyramid", suffixes, p) ||
        !centre_of(given[4], "Pyramid Center Bot", bottom) || !centre_of(given[5], "Pyramid Center Top", top))
        return nullptr;
    return made([&] {
        // Fills three factory arguments that the Python signature doesn't offer, with a separate
        // make_from_value call for each.
        const auto zero = [] { return parameter_t::make_from_value(0.0); };
        return scattering::make_pyramid_shape(p[0], p[1], p[2], p[3], bottom, top, zero(), zero(), zero(), color,
                                              origin(), "Pyramid", "");
    });
}

// The stringised name makes the Python method name equal to the C++ function name. The functions
// take three arguments while the table's field type takes two, hence the cast by way of void*;
// METH_KEYWORDS tells Python to call them with three. METH_STATIC lets them be called on the type
// without an instance.
#define ULVANE_SHAPE_METHOD(name, doc)                                          \
    {                                                                           \
#name, reinterpret_cast < PyCFunction>(reinterpret_cast <void*>(name)), \
            METH_VARARGS | METH_KEYWORDS | METH_STATIC, doc                     \
    }
// Needs static storage, because the method objects Python builds from the table keep pointing into
// it. The zeroed last entry ends the table.
PyMethodDef methods[] = {
    ULVANE_SHAPE_METHOD(box, "box(wx, wy, wz, swx=0.0, swy=0.0, swz=0.0)\n\nA box of these edges along x, y, z."),
    ULVANE_SHAPE_METHOD(sphere, "sphere(radius, sw=0.0)\n\nA sphere of this radius."),
    ULVANE_SHAPE_METHOD(cylinder, "cylinder(radius, height, swp=0.0, swz=0.0)\n\nA cylinder with its axis along z."),
    ULVANE_SHAPE_METHOD(pyramid,
                        "pyramid(wx_bot, wx_top, wy_bot, wy_top, center_bot=None, center_top=None)\n\n"
                        "A truncated pyramid between the two centres ([x, y, z], None the origin)."),
    {nullptr, nullptr, 0, nullptr}};
#undef ULVANE_SHAPE_METHOD

int exec(PyObject* module) {
    // Imported before the type is added, so a failed import leaves the module without shape_obj
    // and the error of the import set.
    list_to_vertex = import_function(list_to_vertex_abi);
    if (!list_to_vertex) return -1;
    return wrapper::add_to_module(module, "ulvane.scattering.shape.shape_obj",
                                  {{Py_tp_doc, const_cast<char*>("A particle shape at the origin; made by "
                                                                 "shape_obj.box, .sphere, .cylinder or .pyramid.")},
                                   {Py_tp_methods, methods}});
}

// The state size is 0 because the type and the imported function live in C++ statics, not in the
// module object.
PyModuleDef definition = {
    PyModuleDef_HEAD_INIT, "shape", "Particle shapes.", 0, nullptr, module_slots<exec>, nullptr, nullptr, nullptr};

}  // namespace

}  // namespace ulvane::python

// Returns only the definition; the import machinery then creates the module and runs exec through
// its slots.
PyMODINIT_FUNC PyInit_shape() { return PyModuleDef_Init(&ulvane::python::definition); }
