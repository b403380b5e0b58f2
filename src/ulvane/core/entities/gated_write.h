#pragma once

#include <optional>

#include "ulvane/core/functor/evaluation_gate.h"
#include "ulvane/sibling_abi.h"

namespace ulvane::python {

// The float that `value` converts to (through __float__ or __index__), or empty with the Python
// error set.
inline std::optional<double> float_of(PyObject* value) {
    const double number = PyFloat_AsDouble(value);
    if (number == -1.0 && PyErr_Occurred()) return std::nullopt;
    return number;
}

// The setter of a value that array evaluations read, on a wrapper of handle type H (`what` names
// the type in errors). `convert` makes the new value of `value`, which may run Python code (as
// __index__ and __float__ do); the write then waits at the evaluation gate with the lock released,
// when any Python code may run; only then is the wrapper's handle taken and `write` called on it,
// with no Python code in between. So a write that returns is the value that the wrapper then
// reads, whatever re-initialised the wrapper meanwhile, and the handle written through is one that
// nothing can delete during the write. `convert` answers an optional, empty with the Python error
// set; `write` 0, or -1 with the Python error set. Deleting the value raises TypeError.
template <class H, class Convert, class Write>
int gated_write(PyObject* self, PyObject* value, const char* what, Convert&& convert, Write&& write) {
    if (!value) {
        PyErr_Format(PyExc_TypeError, "the value of a %s cannot be deleted", what);
        return -1;
    }
    auto converted = guarded([&] { return convert(value); }, decltype(convert(value)){});
    if (!converted || !handle_of<H>(self)) return -1;
    return guarded(
        [&] {
            core::functor::wait_for_evaluations_before_write();
            std::optional<H> handle = strong_handle_of<H>(self);
            return handle ? write(*handle, *converted) : -1;
        },
        -1);
}

}  // namespace ulvane::python
