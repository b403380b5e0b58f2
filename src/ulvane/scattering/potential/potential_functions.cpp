// The six functions of ulvane.scattering.potential: their argument tables, and the conversion of
// the bound arguments into the library's handles for the potential builders, in a fixed order of
// steps, the first failure ending the call.
#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/parameter_conversion.h"
#include "ulvane/scattering/potential/argument_binding.h"
#include "ulvane/scattering/potential/potential_builders.h"
#include "ulvane/scattering/potential/potential_module.h"

namespace ulvane::python::potential {

namespace {

using scattering::geometry_t;
using scattering::material_t;
using scattering::shape_t;
using scattering::source_t;
using scattering::vertex_t;
using scattering::potential::cplx_functor_t;
using kind = argument_kind;

// A new reference released at the end of the scope.
struct owned_t {
    PyObject* object = nullptr;
    owned_t() = default;
    explicit owned_t(PyObject* o) : object(o) {}
    owned_t(const owned_t&) = delete;
    owned_t& operator=(const owned_t&) = delete;
    ~owned_t() { Py_XDECREF(object); }
    explicit operator bool() const { return object != nullptr; }
};

// What the steps make of the arguments, handed to the builder.
struct converted_t {
    std::vector<core::variable_t> q;
    shape_t shape;
    geometry_t geometry;
    material_t material;
    source_t source;
    std::vector<core::parameter_t> parameters;
    std::vector<vertex_t> centres;
    scattering::potential::position_list_t positions;
    std::string name;
    std::string notes;
};

// A copy of the handle of a wrapper of handle type H, sharing its implementation; false with
// TypeError for a wrapper without a handle.
template <class H>
bool copy_handle(PyObject* wrapper, H& out) {
    const H* handle = handle_of<H>(wrapper);
    if (handle) out = *handle;
    return handle != nullptr;
}

bool is_coordinate(PyObject* value) {
    return PyLong_Check(value) || PyFloat_Check(value) || PyUnicode_Check(value) ||
           PyObject_TypeCheck(value, imports.parameter);
}

bool is_list_or_tuple(PyObject* value) { return PyList_Check(value) || PyTuple_Check(value); }

bool is_number(PyObject* value) { return PyLong_Check(value) || PyFloat_Check(value); }

// The coordinates of the triples, x, y, z of each in turn, as the float each stands for, while
// they are ints or floats: `numbers` false at the first that is neither. False, with the error
// set, when a coordinate cannot be read.
bool number_values(PyObject* points, std::vector<double>& out, bool& numbers) {
    numbers = true;
    out.reserve(3 * static_cast<std::size_t>(PyTuple_GET_SIZE(points)));
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(points); ++i)
        for (Py_ssize_t c = 0; c < 3; ++c) {
            owned_t value(PySequence_GetItem(PyTuple_GET_ITEM(points, i), c));
            if (!value) return false;
            if (!is_number(value.object)) {
                numbers = false;
                return true;
            }
            const double number = PyFloat_AsDouble(value.object);
            if (number == -1.0 && PyErr_Occurred()) return false;
            out.push_back(number);
        }
    return true;
}

// The coordinate c of the triple `point` (a list or tuple of three), as a converted parameter.
bool coordinate_of(PyObject* point, Py_ssize_t c, core::parameter_t& out) {
    owned_t value(PySequence_GetItem(point, c));
    owned_t converted(value ? convert_parameter(imports.parameter, value.object, nullptr) : nullptr);
    return converted && copy_handle(converted.object, out);
}

// The positions of the triples, each coordinate converted to a parameter.
bool vertices_of(PyObject* points, std::vector<vertex_t>& out) {
    const Py_ssize_t count = PyTuple_GET_SIZE(points);
    out.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* point = PyTuple_GET_ITEM(points, i);
        vertex_t position;
        if (!coordinate_of(point, 0, position.x) || !coordinate_of(point, 1, position.y) ||
            !coordinate_of(point, 2, position.z))
            return false;
        out.push_back(std::move(position));
    }
    return true;
}

// Plain numbers make a block of values, whose parameters are made when something asks for them;
// any other coordinate makes every coordinate a parameter at once.
bool positions_of(PyObject* pos, scattering::potential::position_list_t& out) {
    owned_t replaced;
    if (pos == Py_None) {
        replaced.object = Py_BuildValue("[(ddd)]", 0.0, 0.0, 0.0);
        if (!replaced) return false;
        pos = replaced.object;
    }
    if (!is_list_or_tuple(pos)) {
        PyErr_SetString(PyExc_TypeError, "Wrong type of position parameter, expected list, tuple or None");
        return false;
    }
    // The conversions run Python code, which must not change the points under the loop.
    owned_t points(PySequence_Tuple(pos));
    if (!points) return false;
    const Py_ssize_t count = PyTuple_GET_SIZE(points.object);
    bool triples = true;
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* point = PyTuple_GET_ITEM(points.object, i);
        triples = triples && is_list_or_tuple(point) && PySequence_Fast_GET_SIZE(point) == 3;
    }
    if (!triples) {
        PyErr_SetString(PyExc_TypeError,
                        "Wrong coordinates, expected a list of tuples like [(x1, y1, z1), (x2, y2, z2), ...]");
        return false;
    }
    owned_t first(PySequence_GetItem(pos, 0));
    if (!first) return false;
    for (Py_ssize_t c = 0; c < 3; ++c) {
        owned_t value(PySequence_GetItem(first.object, c));
        if (!value) return false;
        if (!is_coordinate(value.object)) {
            PyErr_SetString(PyExc_TypeError, "Wrong coordinates types, expected floats, ints or parameter_obj");
            return false;
        }
    }
    bool numbers = false;
    std::vector<double> values;
    if (!number_values(points.object, values, numbers)) return false;
    if (numbers) {
        out = scattering::potential::position_list_t::of_values(std::move(values));
        return true;
    }
    std::vector<vertex_t> vertices;
    if (!vertices_of(points.object, vertices)) return false;
    out = scattering::potential::position_list_t(std::move(vertices));
    return true;
}

// _pos_to_vertices: the positions of `pos`, or an empty list with the Python error set.
scattering::potential::position_list_t pos_to_vertices(PyObject* pos) {
    scattering::potential::position_list_t positions;
    const bool done = guarded([&] { return positions_of(pos, positions); }, false);
    if (done) return positions;
    add_traceback((std::string(module_name) + "._pos_to_vertices").c_str());
    return {};
}

// The bytes that the module's `encode` makes of a str, as a std::string.
bool encoded(PyObject* text, std::string& out) {
    owned_t encode(PyObject_GetAttrString(imports.module, "encode"));
    owned_t bytes(encode ? PyObject_CallOneArg(encode.object, text) : nullptr);
    if (!bytes) return false;
    if (PyBytes_Check(bytes.object)) {
        out.assign(PyBytes_AS_STRING(bytes.object), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.object)));
    } else if (PyByteArray_Check(bytes.object)) {
        out.assign(PyByteArray_AS_STRING(bytes.object), static_cast<std::size_t>(PyByteArray_GET_SIZE(bytes.object)));
    } else {
        PyErr_Format(PyExc_TypeError, "expected bytes, %.200s found", Py_TYPE(bytes.object)->tp_name);
        return false;
    }
    return true;
}

PyObject* argument(const function_spec_t& spec, PyObject* const* values, kind wanted) {
    for (std::size_t i = 0; i < spec.arguments.size(); ++i)
        if (spec.arguments[i].kind == wanted) return values[i];
    return nullptr;
}

// Calls convert(value, full name) for each argument of kind `wanted` in table order, the full
// name being the function's `name` argument followed by the argument's suffix; false at the
// first failure.
template <class Convert>
bool convert_named(const function_spec_t& spec, PyObject* const* values, kind wanted, Convert&& convert) {
    PyObject* name = argument(spec, values, kind::name);
    for (std::size_t i = 0; i < spec.arguments.size(); ++i) {
        if (spec.arguments[i].kind != wanted) continue;
        owned_t suffix(PyUnicode_FromString(spec.arguments[i].suffix));
        owned_t full(suffix ? PyUnicode_Concat(name, suffix.object) : nullptr);
        if (!full || !convert(values[i], full.object)) return false;
    }
    return true;
}

bool convert_parameters(const function_spec_t& spec, PyObject* const* values, converted_t& out) {
    return convert_named(spec, values, kind::parameter, [&](PyObject* value, PyObject* name) {
        owned_t converted(convert_parameter(imports.parameter, value, name));
        core::parameter_t parameter;
        if (!converted || !copy_handle(converted.object, parameter)) return false;
        out.parameters.push_back(std::move(parameter));
        return true;
    });
}

bool convert_points(const function_spec_t& spec, PyObject* const* values, converted_t& out) {
    return convert_named(spec, values, kind::point, [&](PyObject* value, PyObject* name) {
        out.centres.push_back(imports.list_to_vertex(name, value));
        return !PyErr_Occurred();
    });
}

bool convert_source(PyObject* src, converted_t& out) {
    owned_t wrapper(imports.source_table->convert(src));
    return wrapper && copy_handle(wrapper.object, out.source);
}

// Source and positions: `potential`, the one function that takes a shape, converts its positions
// first; `shape` takes no source.
bool convert_source_and_positions(const function_spec_t& spec, PyObject* const* values, converted_t& out) {
    PyObject* src = argument(spec, values, kind::source);
    const auto positions = [&] {
        out.positions = pos_to_vertices(argument(spec, values, kind::positions));
        return !PyErr_Occurred();
    };
    if (argument(spec, values, kind::shape)) return positions() && (!src || convert_source(src, out));
    return (!src || convert_source(src, out)) && positions();
}

bool copy_handles(const function_spec_t& spec, PyObject* const* values, converted_t& out) {
    for (std::size_t i = 0; i < spec.arguments.size(); ++i) {
        PyObject* value = values[i];
        bool copied = true;
        switch (spec.arguments[i].kind) {
            case kind::variable:
                out.q.emplace_back();
                copied = copy_handle(value, out.q.back());
                break;
            case kind::shape:
                copied = copy_handle(value, out.shape);
                break;
            case kind::geometry:
                copied = copy_handle(value, out.geometry);
                break;
            case kind::material:
                copied = copy_handle(value, out.material);
                break;
            default:
                break;
        }
        if (!copied) return false;
    }
    return true;
}

// Hands the new functor to the result wrapper, which owns it from then on.
bool hand_over(PyObject* result, cplx_functor_t functor) {
    auto* handle = new cplx_functor_t(std::move(functor));
    owned_t none(imports.cplx_functor_table->adopt(result, handle));
    return static_cast<bool>(none);
}

using builder_t = cplx_functor_t (*)(converted_t&);

template <builder_t build>
PyObject* run(const function_spec_t& spec, PyObject* const* values) {
    owned_t result(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(imports.cplx_functor)));
    converted_t c;
    const bool converted = result && convert_parameters(spec, values, c) && convert_points(spec, values, c) &&
                           convert_source_and_positions(spec, values, c) &&
                           encoded(argument(spec, values, kind::name), c.name) &&
                           encoded(argument(spec, values, kind::notes), c.notes) && copy_handles(spec, values, c);
    if (!converted) return nullptr;
    const bool built = guarded([&] { return hand_over(result.object, build(c)); }, false);
    return built ? Py_NewRef(result.object) : nullptr;
}

namespace b = scattering::potential;

cplx_functor_t build_potential(converted_t& c) {
    return b::make_potential(c.q[0], c.q[1], c.q[2], c.shape, c.material, c.source, std::move(c.positions),
                             std::move(c.name), std::move(c.notes));
}

cplx_functor_t build_shape(converted_t& c) {
    const auto& p = c.parameters;
    return b::make_shape_potential(c.q[0], c.q[1], c.q[2], c.material, c.geometry, p[0], p[1], p[2],
                                   std::move(c.positions), std::move(c.name), std::move(c.notes));
}

cplx_functor_t build_box(converted_t& c) {
    const auto& p = c.parameters;
    return b::make_box_potential(c.q[0], c.q[1], c.q[2], c.material, c.source, p[0], p[1], p[2], p[3], p[4], p[5],
                                 std::move(c.positions), std::move(c.name), std::move(c.notes));
}

cplx_functor_t build_sphere(converted_t& c) {
    const auto& p = c.parameters;
    return b::make_sphere_potential(c.q[0], c.q[1], c.q[2], c.material, c.source, p[0], p[1], std::move(c.positions),
                                    std::move(c.name), std::move(c.notes));
}

cplx_functor_t build_cylinder(converted_t& c) {
    const auto& p = c.parameters;
    return b::make_cylinder_potential(c.q[0], c.q[1], c.q[2], c.material, c.source, p[0], p[1], p[2], p[3],
                                      std::move(c.positions), std::move(c.name), std::move(c.notes));
}

cplx_functor_t build_pyramid(converted_t& c) {
    const auto& p = c.parameters;
    return b::make_pyramid_potential(c.q[0], c.q[1], c.q[2], c.material, c.source, p[0], p[1], p[2], p[3], c.centres[0],
                                     c.centres[1], p[4], p[5], p[6], std::move(c.positions), std::move(c.name),
                                     std::move(c.notes));
}

// The arguments that several functions share.
const argument_t qx{"qx", kind::variable, "variable_obj", "The x-component of the wave vector."};
const argument_t qy{"qy", kind::variable, "variable_obj", "The y-component of the wave vector."};
const argument_t qz{"qz", kind::variable, "variable_obj", "The z-component of the wave vector."};
const argument_t mat{"mat", kind::material, "material_obj", "The material."};
const argument_t src{"src", kind::source, "source_obj, optional",
                     "The radiation source (default None -> empty source)."};
const argument_t pos{"pos", kind::positions, "list, optional",
                     "Positions as list of (x, y, z) tuples (default None -> [(0,0,0)])."};
const argument_t notes{"notes", kind::notes, "str, optional", "User notes."};

argument_t parameter(const char* name, const char* description, const char* suffix) {
    return {name, kind::parameter, "ParameterLike", description, suffix};
}
argument_t width(const char* name, const char* description, const char* suffix) {
    return {name, kind::parameter, "ParameterLike, optional", description, suffix};
}
argument_t name_of(const char* description) { return {"name", kind::name, "str, optional", description}; }

const argument_t swx = width("swx", "Scattering width in x (default 0.0).", " swx");
const argument_t swy = width("swy", "Scattering width in y (default 0.0).", " swy");
const argument_t swz = width("swz", "Scattering width in z (default 0.0).", " swz");

const function_spec_t functions[] = {
    {"potential",
     "Create a scattering potential from a shape object.",
     {qx,
      qy,
      qz,
      {"shp", kind::shape, "shape_obj", "The shape object defining geometry and form-factor."},
      mat,
      src,
      pos,
      name_of("The name of the potential (default is \"Potential\")."),
      notes},
     5,
     "Potential",
     run<build_potential>},
    {"shape",
     "Create a scattering potential from a geometry object (backward-compatible).",
     {qx,
      qy,
      qz,
      mat,
      {"geom", kind::geometry, "geometry_obj", "The geometry object."},
      swx,
      swy,
      swz,
      pos,
      name_of("The name of the potential (default is \"Potential\")."),
      notes},
     5,
     "Potential",
     run<build_shape>},
    {"box",
     "Create a box scattering potential.",
     {qx, qy, qz, mat, parameter("wx", "Width in x.", " Wx"), parameter("wy", "Width in y.", " Wy"),
      parameter("wz", "Width in z.", " Wz"), swx, swy, swz, src, pos,
      name_of("The name of the potential (default is \"Box\")."), notes},
     7,
     "Box",
     run<build_box>},
    {"sphere",
     "Create a sphere scattering potential.",
     {qx, qy, qz, mat, parameter("radius", "Radius of the sphere.", " Radius"),
      width("sw", "Scattering width (default 0.0).", " sw"), src, pos,
      name_of("The name of the potential (default is \"Sphere\")."), notes},
     5,
     "Sphere",
     run<build_sphere>},
    {"cylinder",
     "Create a cylinder scattering potential.",
     {qx, qy, qz, mat, parameter("radius", "Radius of the cylinder.", " Radius"),
      parameter("height", "Height of the cylinder.", " Height"),
      width("swp", "Scattering width in-plane (default 0.0).", " swp"),
      width("swz", "Scattering width along z (default 0.0).", " swz"), src, pos,
      name_of("The name of the potential (default is \"Cylinder\")."), notes},
     6,
     "Cylinder",
     run<build_cylinder>},
    {"pyramid",
     "Create a pyramid scattering potential.",
     {qx,
      qy,
      qz,
      mat,
      parameter("wx_bot", "Width at bottom in x.", " Wx Bot"),
      parameter("wx_top", "Width at top in x.", " Wx Top"),
      parameter("wy_bot", "Width at bottom in y.", " Wy Bot"),
      parameter("wy_top", "Width at top in y.", " Wy Top"),
      {"center_bot", kind::point, "list, optional", "Bottom center as [x, y, z] (default None -> [0,0,0]).",
       " Center Bot"},
      {"center_top", kind::point, "list, optional", "Top center as [x, y, z] (default None -> [0,0,0]).",
       " Center Top"},
      swx,
      swy,
      swz,
      src,
      pos,
      name_of("The name of the potential (default is \"Pyramid\")."),
      notes},
     8,
     "Pyramid",
     run<build_pyramid>},
};

}  // namespace

int init_functions(PyObject* module) {
    for (const function_spec_t& spec : functions) {
        PyObject* function = make_function(spec);
        if (!function || PyModule_Add(module, spec.name, function) < 0) return -1;
    }
    return 0;
}

}  // namespace ulvane::python::potential
