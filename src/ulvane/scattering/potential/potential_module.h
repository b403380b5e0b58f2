#pragma once

#include <complex>

#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/scattering/geometry/geometry_abi.h"
#include "ulvane/scattering/mdb/mdb_abi.h"
#include "ulvane/sibling_abi.h"

namespace ulvane::scattering {
class shape_t;
class material_t;
}  // namespace ulvane::scattering

// The parts of ulvane.scattering.potential and what they share: the sibling types and functions
// that start-up imports, once per process.
namespace ulvane::python::potential {

inline constexpr const char* module_name = "ulvane.scattering.potential";

struct imports_t {
    // The module itself, whose `encode` attribute the functions call.
    PyObject* module = nullptr;
    PyTypeObject* variable = nullptr;
    PyTypeObject* parameter = nullptr;
    PyTypeObject* cplx_functor = nullptr;
    PyTypeObject* shape = nullptr;
    PyTypeObject* geometry = nullptr;
    PyTypeObject* material = nullptr;
    PyTypeObject* source = nullptr;
    const cplx_functor_vtable_t* cplx_functor_table = nullptr;
    const source_vtable_t* source_table = nullptr;
    list_to_vertex_t* list_to_vertex = nullptr;
};

extern imports_t imports;

// Adds the frame `name` to the traceback of the error being raised.
void add_traceback(const char* name);

// Creates the six functions, with their defaults, annotations and docstrings, as attributes of
// `module`; 0, or -1 with an error set.
int init_functions(PyObject* module);

}  // namespace ulvane::python::potential
