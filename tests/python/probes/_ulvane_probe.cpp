// _ulvane_probe: C-level probes of the shared binding code for the Python tests. It uses the
// package's modules the way their other C users do: imported types and tables, handle pointers,
// an entity of the library with an attached Python object, and the exception translation.
#include <cstdint>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "ulvane/core/array/array_abi.h"
#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/core/entities/entity_i_impl.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/evaluation_gate.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/integration/convol_h.h"
#include "ulvane/scattering/geometry/geometry_abi.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/mdb_amorphous_material_h.h"
#include "ulvane/scattering/mdb/cromermann_h.h"
#include "ulvane/scattering/mdb/element_info_h.h"
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/mdb/mdbh_h.h"
#include "ulvane/scattering/mdb/nsf_const_h.h"
#include "ulvane/scattering/mdb/record_h.h"
#include "ulvane/scattering/mdb/tabulated_sf_h.h"
#include "ulvane/sibling_abi.h"

namespace ulvane::python {

namespace {

// The smallest entity of the library: no members, no archive fields.
struct probe_parameter_t {};
class probe_h : public core::entities::entity_i<probe_parameter_t, core::variable_t, core::setting_t> {
public:
    probe_h* clone() const override { return new probe_h(*this); }
    void save(core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(core::serialization::input_archive_t&, std::uint32_t) override {}
};

// A wrapper type imported by the probe, with its table.
template <class H>
struct imported_t {
    const char* name;
    PyTypeObject* type = nullptr;
    const wrapper_vtable_t<H>* table = nullptr;

    int import(const char* module) { return (type = import_wrapper_type(module, name, wrapper_size, table)) ? 0 : -1; }
    bool holds(PyObject* object) const { return PyObject_TypeCheck(object, type); }
};

imported_t<core::variable_t> variable_type{"variable_obj"};
imported_t<core::setting_t> setting_type{"setting_obj"};
imported_t<core::array_t<double>> double_array_type{"double_array_obj"};
imported_t<core::array_t<bool>> mask_array_type{"mask_array_obj"};
imported_t<core::array_t<std::complex<double>>> cplx_array_type{"cplx_array_obj"};
imported_t<core::functor_t<std::complex<double>>> cplx_functor_type{"cplx_functor_obj"};
imported_t<scattering::geometry_t> geometry_type{"geometry_obj"};
imported_t<scattering::material_t> material_type{"material_obj"};

// import_type(module, name, size, vtable=True): the shared type import; True on success.
PyObject* probe_import_type(PyObject*, PyObject* args) {
    const char *module = nullptr, *name = nullptr;
    Py_ssize_t size = 0;
    int want_vtable = 1;
    if (!PyArg_ParseTuple(args, "ssn|p", &module, &name, &size, &want_vtable)) return nullptr;
    const void* table = nullptr;
    PyTypeObject* type = import_type(module, name, size, want_vtable ? &table : nullptr);
    if (!type) return nullptr;
    Py_DECREF(type);
    Py_RETURN_TRUE;
}

// import_function(module, name, signature): the shared C-function import; True on success.
PyObject* probe_import_function(PyObject*, PyObject* args) {
    const char *module = nullptr, *name = nullptr, *signature = nullptr;
    if (!PyArg_ParseTuple(args, "sss", &module, &name, &signature)) return nullptr;
    if (!import_function(module, name, signature)) return nullptr;
    Py_RETURN_TRUE;
}

// variable_value(variable): the value read through the variable's C++ handle.
PyObject* probe_variable_value(PyObject*, PyObject* variable) {
    if (!variable_type.holds(variable)) return PyErr_Format(PyExc_TypeError, "expected variable_obj, got %T", variable);
    const core::variable_t* handle = handle_of<core::variable_t>(variable);
    return handle ? PyFloat_FromDouble(handle->value()) : nullptr;
}

template <class H>
PyObject* share_as(const imported_t<H>& imported, PyObject* wrapper) {
    const H* handle = handle_of<H>(wrapper);
    return handle ? imported.table->wrap(*handle) : nullptr;
}

// share(wrapper): a new wrapper, made by the type's table, around a sharing copy of the handle.
PyObject* probe_share(PyObject*, PyObject* wrapper) {
    if (variable_type.holds(wrapper)) return share_as(variable_type, wrapper);
    if (setting_type.holds(wrapper)) return share_as(setting_type, wrapper);
    if (double_array_type.holds(wrapper)) return share_as(double_array_type, wrapper);
    if (mask_array_type.holds(wrapper)) return share_as(mask_array_type, wrapper);
    if (cplx_array_type.holds(wrapper)) return share_as(cplx_array_type, wrapper);
    return PyErr_Format(PyExc_TypeError, "share() cannot share a %T", wrapper);
}

// adopt_double_array(wrapper, values): hands a new array of the float values to the wrapper
// through the double_array_obj table.
PyObject* probe_adopt_double_array(PyObject*, PyObject* args) {
    PyObject *wrapper = nullptr, *values = nullptr;
    if (!PyArg_ParseTuple(args, "OO!", &wrapper, &PyList_Type, &values)) return nullptr;
    std::vector<double> numbers;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(values); ++i) {
        numbers.push_back(PyFloat_AsDouble(PyList_GET_ITEM(values, i)));
        if (PyErr_Occurred()) return nullptr;
    }
    return double_array_type.table->adopt(wrapper,
                                          new core::array_t<double>(core::array_t<double>::make_from_vector(numbers)));
}

// dispatch(object, event): attaches the object to a new entity, dispatches the event to it and
// drops the entity; the library's error, if any, becomes the Python error.
PyObject* probe_dispatch(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    int event = 0;
    if (!PyArg_ParseTuple(args, "Oi", &object, &event)) return nullptr;
    return guarded(
        [&] {
            auto entity = std::make_unique<probe_h>();
            entity->set_py_object(object);
            entity->dispatch(event);
            return Py_NewRef(Py_None);
        },
        nullptr);
}

// parameter_names(functor): the names of a complex functor's distinct free parameters, in the
// order in which its node tree holds them.
PyObject* probe_parameter_names(PyObject*, PyObject* functor) {
    if (!cplx_functor_type.holds(functor))
        return PyErr_Format(PyExc_TypeError, "expected cplx_functor_obj, got %T", functor);
    const auto* handle = handle_of<core::functor_t<std::complex<double>>>(functor);
    if (!handle) return nullptr;
    return guarded(
        [&]() -> PyObject* {
            PyObject* names = PyList_New(0);
            for (const core::parameter_t& parameter : handle->get_parameters()) {
                PyObject* name = names ? str_of(parameter.getp()->get_name()) : nullptr;
                if (!name || PyList_Append(names, name) < 0) Py_CLEAR(names);
                Py_XDECREF(name);
            }
            return names;
        },
        nullptr);
}

// sphere_geometry(slices, stacks): a unit sphere geometry at the origin with these counts, which
// the Python side cannot set.
PyObject* probe_sphere_geometry(PyObject*, PyObject* args) {
    int slices = 0, stacks = 0;
    if (!PyArg_ParseTuple(args, "ii", &slices, &stacks)) return nullptr;
    return guarded(
        [&] {
            const auto constant = [](double value) { return core::parameter_t::make_from_value(value); };
            return geometry_type.table->wrap(scattering::geometry::make_sphere_geometry(
                constant(1), slices, stacks, "FF0000", "Sphere", "",
                scattering::vertex_t(constant(0), constant(0), constant(0))));
        },
        nullptr);
}

namespace two_variables {

namespace fn = core::functor;
using R = core::functor_t<double>;
using C = core::functor_t<std::complex<double>>;

template <class Node, class... A>
typename Node::functor_type node(A... operands) {
    return Node::functor_type::make_from_handler(std::make_unique<Node>(std::move(operands)...));
}
R identity(const core::variable_t& v) { return node<fn::identity_functor_h<R>>(v); }
R times(R a, R b) { return node<fn::multiply_functor_h<R, R, R>>(std::move(a), std::move(b)); }
C complex(R a) {
    return node<fn::multiply_functor_h<C, C, R>>(node<fn::value_functor_h<C>>(std::complex<double>(1.0)), std::move(a));
}

// (T * box) convolved with exp(-s^2) over [-1, 1] at x.
C convolution(const core::variable_t& T, const core::variable_t& x) {
    const core::variable_t t("t");
    const R square = times(identity(t), identity(t));
    const R gaussian = node<fn::exp_functor_h<R, R>>(times(node<fn::value_functor_h<R>>(-1.0), square));
    const auto tolerance = [](const char* name) {
        return core::setting_t::make_bound_double(name, 1e-13, 0, 1, "", false);
    };
    return node<core::integration::convol_cf_cf_v_p_h>(
        complex(identity(T)), complex(gaussian), t, x, core::parameter_t::make_from_value(-1.0),
        core::parameter_t::make_from_value(1.0), tolerance("epsabs"), tolerance("epsrel"),
        core::setting_t::make_bound_int("maxiter", 200, 0, 1000, "", false));
}

// d/dx of T x^2.
C derivative(const core::variable_t& T, const core::variable_t& x) {
    using bool_setting = core::entities::setting_h<core::setting_t, bool>;
    using double_setting = core::entities::setting_h<core::setting_t, double>;
    return node<core::derivative::numderiv_fv_cplx_h<1>>(
        complex(times(identity(T), times(identity(x), identity(x)))), x,
        core::setting_t(std::make_unique<bool_setting>("estimate", false, "", false)),
        core::setting_t(std::make_unique<double_setting>("max error", 0.0, "", false)));
}

}  // namespace two_variables

// two_variable_functors(): a complex convolution at the point x and a complex derivative with
// respect to x, both functors of the variables T and x, of which x is visited first.
PyObject* probe_two_variable_functors(PyObject*, PyObject*) {
    return guarded(
        []() -> PyObject* {
            const core::variable_t T("T"), x("x");
            PyObject* convolution = cplx_functor_type.table->wrap(two_variables::convolution(T, x));
            PyObject* derivative =
                convolution ? cplx_functor_type.table->wrap(two_variables::derivative(T, x)) : nullptr;
            PyObject* pair = derivative ? PyTuple_Pack(2, convolution, derivative) : nullptr;
            Py_XDECREF(convolution);
            Py_XDECREF(derivative);
            return pair;
        },
        nullptr);
}

namespace mdb = scattering::mdb;

// An element of one ion (charge 0) and one isotope, with constant X-ray factors f1 + i f2 over
// 100 eV to 100 keV and a constant neutron scattering length b (fm).
scattering::mdb::element_info_t element(const char* name, int z, int mass_number, float mass, double f1, double f2,
                                        double b) {
    scattering::mdb::element_info_t element(
        std::make_unique<mdb::element_info_h<scattering::mdb::element_info_t>>(name, "", z));
    auto& h = *element.getp();
    h.set_xray_factor(scattering::sf_t(std::make_unique<mdb::xsf_h<scattering::sf_t>>(
        std::vector<double>{100.0, 100000.0}, std::vector<double>{f1, f1}, std::vector<double>{f2, f2})));
    h.add_ion(0, scattering::sfq_t(std::make_unique<mdb::cromermann_h<scattering::sfq_t>>(
                     std::vector<double>{static_cast<double>(z)})));
    h.add_isotope(mass_number, mass, scattering::sf_t(std::make_unique<mdb::nsf_const_h<scattering::sf_t>>(b)));
    return element;
}

// database_material(directory, material_path=None, silicon_b=4.1491, in_memory=False): the
// material of the record "silica" (SiO2, 2.2 g/cm^3) of a database of silicon (of neutron
// scattering length silicon_b fm) and oxygen. The database's files are written to `directory` as
// elements.db and to material_path (directory/materials.db by default, else as given, against the
// working directory) and read back from there with `directory` as their base, so that it remembers
// its files as a database read from disk does; an in-memory one is neither written nor read.
PyObject* probe_database_material(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"directory", "material_path", "silicon_b", "in_memory", nullptr};
    const char* directory = nullptr;
    const char* material_path = nullptr;
    double silicon_b = 4.1491;
    int in_memory = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s|zdp", const_cast<char**>(keywords), &directory, &material_path,
                                     &silicon_b, &in_memory))
        return nullptr;
    return guarded(
        [&]() -> PyObject* {
            using scattering::mdb_t;
            using scattering::record_t;
            using scattering::mdb::element_t;
            const std::string dir(directory);
            const std::string materials = material_path ? material_path : dir + "/materials.db";
            mdb_t written(std::make_unique<mdb::mdbh_h<mdb_t>>());
            auto& w = *written.getp();
            w.add_element("Si", element("Silicon", 14, 28, 27.977f, 14.2, 0.35, silicon_b));
            w.add_element("O", element("Oxygen", 8, 16, 15.995f, 8.05, 0.03, 5.803));
            w.add_record(record_t(std::make_unique<mdb::amorphous_record_h<record_t>>(
                "silica", 2.2,
                std::vector<element_t>{element_t("Si", 0, 28, 1.0f, 1), element_t("O", 0, 16, 1.0f, 2)})));
            mdb_t read = written;
            if (!in_memory) {
                w.save_elements_database(dir + "/elements.db");
                w.save_material_database(materials);
                read = mdb_t(std::make_unique<mdb::mdbh_h<mdb_t>>());
                read.getp()->load_elements_database("elements.db", dir);
                read.getp()->load_material_database(materials, dir);
            }
            const auto value = [](double v) { return core::parameter_t::make_from_value(v); };
            scattering::material_t material(
                std::make_unique<scattering::material::mdb_amorphous_material_h<scattering::material_t>>(
                    read, read.get_record("silica"), value(2.2), value(1.0), value(1.0), value(0.0), false));
            material.set_name("silica");
            return material_type.table->wrap(material);
        },
        nullptr);
}

struct thrower_t {
    const char* kind;
    void (*raise)();
};

const thrower_t throwers[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }},
    {"bad_cast", [] { throw std::bad_cast(); }},
    {"bad_typeid", [] { throw std::bad_typeid(); }},
    {"domain_error", [] { throw std::domain_error("domain"); }},
    {"invalid_argument", [] { throw std::invalid_argument("invalid"); }},
    {"ios_failure", [] { throw std::ios_base::failure("stream"); }},
    {"out_of_range", [] { throw std::out_of_range("range"); }},
    {"overflow_error", [] { throw std::overflow_error("overflow"); }},
    {"range_error", [] { throw std::range_error("range error"); }},
    {"underflow_error", [] { throw std::underflow_error("underflow"); }},
    {"ulvane_exc", [] { throw ulvane_exc("ulvane message"); }},
    {"logic_error", [] { throw std::logic_error("logic"); }},
    {"not_utf8", [] { throw std::runtime_error("bad \xff byte"); }},
    {"not_an_exception", [] { throw 42; }},
    {"python_error_set",
     [] {
         PyErr_SetString(PyExc_KeyError, "kept");
         throw std::runtime_error("dropped");
     }},
};

// throw_exception(kind): throws the C++ exception of that kind and translates it.
PyObject* probe_throw_exception(PyObject*, PyObject* args) {
    const char* kind = nullptr;
    if (!PyArg_ParseTuple(args, "s", &kind)) return nullptr;
    for (const thrower_t& thrower : throwers) {
        if (std::string(kind) != thrower.kind) continue;
        return guarded(
            [&]() -> PyObject* {
                thrower.raise();
                return nullptr;
            },
            nullptr);
    }
    return PyErr_Format(PyExc_ValueError, "no exception kind %s", kind);
}

// gate_counts(): (evaluating, waiting writers, waiting evaluations) of the evaluation gate, so
// that a test can tell when a thread is inside an evaluation or waits to write.
PyObject* probe_gate_counts(PyObject*, PyObject*) {
    const auto counts = core::functor::evaluation_gate_counts();
    return Py_BuildValue("(nnn)", static_cast<Py_ssize_t>(counts.evaluating),
                         static_cast<Py_ssize_t>(counts.waiting_writers),
                         static_cast<Py_ssize_t>(counts.waiting_evaluations));
}

// A function of keywords, through the signature of the table.
const PyCFunction database_material_function =
    reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(probe_database_material));

// evaluation_gate_counts(): the threads counted as evaluating by the evaluation gate, and those
// that wait there to write and to evaluate.
PyObject* probe_evaluation_gate_counts(PyObject*, PyObject*) {
    const core::functor::evaluation_gate_counts_t counts = core::functor::evaluation_gate_counts();
    return Py_BuildValue("(nnn)", static_cast<Py_ssize_t>(counts.evaluating),
                         static_cast<Py_ssize_t>(counts.waiting_writers),
                         static_cast<Py_ssize_t>(counts.waiting_evaluations));
}

PyMethodDef methods[] = {{"import_type", probe_import_type, METH_VARARGS, nullptr},
                         {"import_function", probe_import_function, METH_VARARGS, nullptr},
                         {"variable_value", probe_variable_value, METH_O, nullptr},
                         {"share", probe_share, METH_O, nullptr},
                         {"adopt_double_array", probe_adopt_double_array, METH_VARARGS, nullptr},
                         {"dispatch", probe_dispatch, METH_VARARGS, nullptr},
                         {"parameter_names", probe_parameter_names, METH_O, nullptr},
                         {"sphere_geometry", probe_sphere_geometry, METH_VARARGS, nullptr},
                         {"two_variable_functors", probe_two_variable_functors, METH_NOARGS, nullptr},
                         {"evaluation_gate_counts", probe_evaluation_gate_counts, METH_NOARGS, nullptr},
                         {"throw_exception", probe_throw_exception, METH_VARARGS, nullptr},
                         {"gate_counts", probe_gate_counts, METH_NOARGS, nullptr},
                         {"database_material", database_material_function, METH_VARARGS | METH_KEYWORDS, nullptr},
                         {nullptr, nullptr, 0, nullptr}};

int exec(PyObject*) {
    if (variable_type.import(entities_module) < 0 || setting_type.import(entities_module) < 0 ||
        cplx_functor_type.import(entities_module) < 0)
        return -1;
    if (double_array_type.import(array_module) < 0 || mask_array_type.import(array_module) < 0 ||
        cplx_array_type.import(array_module) < 0)
        return -1;
    return geometry_type.import(geometry_module) < 0 ? -1 : material_type.import("ulvane.scattering.material");
}

PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_ulvane_probe", nullptr, 0,      methods,
                          module_slots<exec>,    nullptr,         nullptr, nullptr};

}  // namespace

}  // namespace ulvane::python

PyMODINIT_FUNC PyInit__ulvane_probe() { return PyModuleDef_Init(&ulvane::python::definition); }
