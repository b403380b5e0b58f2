#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ulvane/sibling_abi.h"

// The module's functions as Python sees them: a table of arguments per function, the binding of
// a fast call with keywords to the argument slots, and the function objects, which carry
// `__defaults__`, `__annotations__` and a docstring written from the table.
namespace ulvane::python::potential {

// What an argument accepts, and so its type test and its default.
enum class argument_kind { variable, shape, geometry, material, source, parameter, point, positions, name, notes };

struct argument_t {
    const char* name;
    argument_kind kind;
    const char* label;
    const char* description;
    // Parameters: what follows the function's `name` argument in the converted parameter's name.
    const char* suffix = nullptr;
};

struct function_spec_t;
// The function's work after binding and type tests, on the argument values in table order
// (borrowed); a new reference, or NULL with an error set.
using function_body_t = PyObject* (*)(const function_spec_t& spec, PyObject* const* values);

struct function_spec_t {
    const char* name;
    const char* summary;
    std::vector<argument_t> arguments;
    std::size_t required;
    const char* default_name;
    function_body_t body;
};

// The shared constants of the defaults (the float 0.0, "" and the default names), made once.
int init_constants();

// A new function object for `spec` (which must outlive it), named after it in the module.
PyObject* make_function(const function_spec_t& spec);

// The docstring of a function, as its table describes it.
std::string docstring_of(const function_spec_t& spec);

}  // namespace ulvane::python::potential
