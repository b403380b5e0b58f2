// cplx_functor_obj: a functor_t<std::complex<double>>, made by the package's builders and handed
// over through the table's `adopt`. Calling it evaluates the functor: at one point for float
// coordinates, with the GIL held, or over arrays through the functor's column evaluation, which
// releases the GIL for its whole length once the work repays it (on any Python thread and any
// thread count) and meanwhile reads values of one moment: a Python write of a parameter or
// setting from another thread waits for it. One caller at a time uses a functor, in turn
// (functor_turn). On the main thread an array evaluation runs Python's signal handlers every
// 40 ms from inside it and stops when one raises (Ctrl-C); a handler may evaluate, copy or pickle
// other functors, but this one, and writes of what it reads, are refused with RuntimeError.
#include "ulvane/core/functor/functor_t.h"

#include <chrono>
#include <complex>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ulvane/core/array/array_abi.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/core/entities/entities_module.h"
#include "ulvane/core/entities/functor_turn.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/evaluation_gate.h"
#include "ulvane/core/functor/evaluation_interrupt.h"
#include "ulvane/core/functor/interpreter_lock.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using cplx = std::complex<double>;
using functor_type = core::functor_t<cplx>;
using wrapper = wrapper_type_t<functor_type, cplx_functor_vtable_t>;

const array_vtable_t<cplx>* cplx_array_table = nullptr;

// The implementation of a handle; NULL with the Python error set for an empty one.
functor_type::implementation_type* implementation_of(functor_type& functor) {
    return guarded([&] { return functor.getp(); }, nullptr);
}

// The implementation of the wrapper's handle, for a getter, which runs no Python code while it
// uses it; NULL with the Python error set.
functor_type::implementation_type* functor_of(PyObject* self) {
    functor_type* functor = wrapper::handle(self);
    return functor ? implementation_of(*functor) : nullptr;
}

// One coordinate as given: a number, or the values of a buffer of doubles or of a sequence. A
// buffer is read in place: the view is held, so that its exporter can neither free nor resize
// the memory, until the coordinate goes, with the interpreter lock held.
class coordinate_t {
public:
    coordinate_t() = default;
    coordinate_t(const coordinate_t&) = delete;
    coordinate_t& operator=(const coordinate_t&) = delete;
    ~coordinate_t() {
        if (m_viewed) PyBuffer_Release(&m_view);
    }

    bool is_number() const { return m_is_number; }
    std::size_t size() const {
        return m_viewed ? static_cast<std::size_t>(m_view.len) / sizeof(double) : m_values.size();
    }
    const double* data() const { return m_viewed ? static_cast<const double*>(m_view.buf) : m_values.data(); }

    bool read(PyObject* given) {
        if (PyFloat_Check(given) || PyLong_Check(given)) {
            const double value = PyFloat_AsDouble(given);
            m_values.assign(1, value);
            return !(value == -1.0 && PyErr_Occurred());
        }
        m_is_number = false;
        return PyObject_CheckBuffer(given) ? read_buffer(given) : read_sequence(given);
    }

private:
    bool read_buffer(PyObject* given);
    bool read_sequence(PyObject* given);

    bool m_is_number = true;
    std::vector<double> m_values;
    Py_buffer m_view{};
    bool m_viewed = false;
};

bool coordinate_t::read_buffer(PyObject* given) {
    if (PyObject_GetBuffer(given, &m_view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0) return false;
    m_viewed = true;
    const char* format = m_view.format ? (m_view.format[0] == '@' ? m_view.format + 1 : m_view.format) : "B";
    const bool doubles = std::strcmp(format, "d") == 0 && m_view.itemsize == static_cast<Py_ssize_t>(sizeof(double));
    if (!doubles) PyErr_Format(PyExc_TypeError, "a coordinate buffer must hold doubles (format 'd'), not '%s'", format);
    return doubles;
}

// Reads a snapshot of the items: an item's __float__ may change the sequence it came from.
bool coordinate_t::read_sequence(PyObject* given) {
    PyObject* fast = PySequence_Fast(given, "a coordinate must be a float, a buffer of doubles or a sequence");
    if (!fast) return false;
    PyObject* items = PySequence_Tuple(fast);
    Py_DECREF(fast);
    if (!items) return false;
    const Py_ssize_t n = PyTuple_GET_SIZE(items);
    m_values.resize(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        const double value = PyFloat_AsDouble(PyTuple_GET_ITEM(items, i));
        if (value == -1.0 && PyErr_Occurred()) {
            Py_DECREF(items);
            return false;
        }
        m_values[static_cast<std::size_t>(i)] = value;
    }
    Py_DECREF(items);
    return true;
}

// How often an evaluation on the main thread runs the signal handlers.
constexpr std::chrono::milliseconds signal_check_interval{40};

// The main thread's signal check inside an evaluation: the handlers run with the GIL taken back
// for them. When one raises, its exception is kept for the caller and the functor cancelled, so
// that every thread of the evaluation stops at its next poll.
struct signal_check_t {
    functor_type::implementation_type* functor;
    PyObject* raised = nullptr;

    static bool run(void* context) {
        auto& check = *static_cast<signal_check_t*>(context);
        if (check.raised) return true;
        const PyGILState_STATE state = PyGILState_Ensure();
        if (PyErr_CheckSignals() < 0) check.raised = PyErr_GetRaisedException();
        PyGILState_Release(state);
        if (check.raised) check.functor->cancel();
        return check.raised != nullptr;
    }
};

// The evaluation of the columns; false, with the handler's exception set, when a signal handler
// raised during it (the functor's cancel flag is then cleared again). Evaluation errors leave as
// exceptions.
bool evaluate_watching_signals(functor_type::implementation_type* functor, std::size_t n,
                               const core::functor::coordinate_columns& columns, cplx* out) {
    const core::functor::interpreter_lock_hooks_t* hooks = core::functor::installed_interpreter_lock_hooks();
    if (!hooks || !hooks->runs_signal_handlers || !hooks->runs_signal_handlers()) {
        functor->evaluate_columns(n, columns, out, true);
        return true;
    }
    signal_check_t check{functor};
    try {
        const core::functor::evaluation_interrupt_scope scope(signal_check_t::run, &check, signal_check_interval);
        functor->evaluate_columns(n, columns, out, true);
    } catch (...) {
        if (!check.raised) throw;
    }
    if (!check.raised) return true;
    functor->clear_cancel();
    PyErr_SetRaisedException(check.raised);
    return false;
}

// The coordinates go to the functor as its columns, one per variable in list order, uncopied.
PyObject* evaluate_arrays(functor_type::implementation_type* functor, const std::vector<coordinate_t>& coordinates) {
    const std::size_t n = coordinates.empty() ? 0 : coordinates.front().size();
    for (const coordinate_t& c : coordinates)
        if (c.is_number() || c.size() != n)
            return PyErr_Format(PyExc_ValueError, "the coordinates must all be arrays of one length");
    return guarded(
        [&]() -> PyObject* {
            std::vector<const double*> columns;
            for (const coordinate_t& c : coordinates) columns.push_back(c.data());
            core::array_t<cplx> out(n);
            if (!evaluate_watching_signals(functor, n, {columns.data(), 1, 0}, out.empty() ? nullptr : out.data()))
                return nullptr;
            return cplx_array_table->wrap(out);
        },
        nullptr);
}

// The coordinates are read before the turn is taken: reading a sequence may run Python code, which
// may call this functor. Then the call takes its own handle, which it holds to the end: waiting at
// the gate or for the turn, and the evaluation itself, let Python code run, which may give the
// wrapper another handle, but cannot free the implementation (nor its turn) under the call.
PyObject* call_unguarded(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (kwargs && PyDict_GET_SIZE(kwargs) > 0) {
        PyErr_SetString(PyExc_TypeError, "cplx_functor_obj() takes no keyword arguments");
        return nullptr;
    }
    if (!functor_of(self)) return nullptr;
    const Py_ssize_t given = PyTuple_GET_SIZE(args);
    std::vector<coordinate_t> coordinates(static_cast<std::size_t>(given));
    bool numbers = true;
    for (Py_ssize_t v = 0; v < given; ++v) {
        if (!coordinates[static_cast<std::size_t>(v)].read(PyTuple_GET_ITEM(args, v))) return nullptr;
        numbers = numbers && coordinates[static_cast<std::size_t>(v)].is_number();
    }
    std::optional<functor_type> held = wrapper::strong_handle(self);
    auto* functor = held ? implementation_of(*held) : nullptr;
    if (!functor) return nullptr;
    // An array call enters the evaluation gate before it waits for its turn, so that a thread that
    // holds a turn never waits at the gate, where a write would hold it up behind the callers
    // that wait for that turn.
    std::optional<core::functor::evaluation_gate_entry> gate;
    if (!numbers || given == 0) gate.emplace();
    const functor_turn turn(functor);
    const std::size_t variable_count = guarded([&] { return functor->get_variables().size(); }, std::size_t(-1));
    if (variable_count == std::size_t(-1)) return nullptr;
    if (static_cast<std::size_t>(given) != variable_count)
        return PyErr_Format(PyExc_TypeError, "cplx_functor_obj() takes %zu coordinates, one per variable (%zd given)",
                            variable_count, given);
    if (!numbers || variable_count == 0) return evaluate_arrays(functor, coordinates);
    return guarded(
        [&] {
            std::vector<double> point;
            for (const coordinate_t& c : coordinates) point.push_back(c.data()[0]);
            const cplx value = functor->evaluate_with(point);
            return PyComplex_FromDoubles(value.real(), value.imag());
        },
        nullptr);
}

// A C++ exception (memory exhaustion while copying coordinates) becomes the Python error.
PyObject* call(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&] { return call_unguarded(self, args, kwargs); }, nullptr);
}

PyObject* get_name(PyObject* self, void*) {
    const functor_type* functor = wrapper::handle(self);
    return functor ? guarded([&] { return str_of(functor->get_name()); }, nullptr) : nullptr;
}

PyObject* get_notes(PyObject* self, void*) {
    const functor_type* functor = wrapper::handle(self);
    return functor ? guarded([&] { return str_of(functor->get_notes()); }, nullptr) : nullptr;
}

PyObject* get_formula(PyObject* self, void*) {
    auto* functor = functor_of(self);
    return functor ? guarded([&] { return str_of(functor->get_formula()); }, nullptr) : nullptr;
}

PyObject* get_variables(PyObject* self, void*) {
    auto* functor = functor_of(self);
    if (!functor) return nullptr;
    return guarded(
        [&]() -> PyObject* {
            const auto variables = functor->get_variables();
            PyObject* names = PyTuple_New(static_cast<Py_ssize_t>(variables.size()));
            for (std::size_t i = 0; names && i < variables.size(); ++i) {
                PyObject* name = str_of(variables[i].name());
                if (!name)
                    Py_CLEAR(names);
                else
                    PyTuple_SET_ITEM(names, static_cast<Py_ssize_t>(i), name);
            }
            return names;
        },
        nullptr);
}

PyObject* get_threads(PyObject* self, void*) {
    auto* functor = functor_of(self);
    return functor ? PyLong_FromLong(functor->get_num_threads()) : nullptr;
}

int set_threads(PyObject* self, PyObject* value, void*) {
    if (!value) {
        PyErr_SetString(PyExc_TypeError, "the thread count of a cplx_functor_obj cannot be deleted");
        return -1;
    }
    const int count = PyLong_AsInt(value);
    if (count == -1 && PyErr_Occurred()) return -1;
    if (!functor_of(self)) return -1;
    // The handle is taken once the gate is passed, and held while the turn is awaited (call_unguarded).
    return guarded(
        [&] {
            const core::functor::evaluation_gate_entry gate;
            std::optional<functor_type> held = wrapper::strong_handle(self);
            auto* functor = held ? implementation_of(*held) : nullptr;
            if (!functor) return -1;
            const functor_turn turn(functor);
            functor->set_num_threads(count);
            return 0;
        },
        -1);
}

PyGetSetDef properties[] = {
    {"name", get_name, nullptr, "The functor's \"Name\" setting.", nullptr},
    {"notes", get_notes, nullptr, "The functor's \"Notes\" setting.", nullptr},
    {"variables", get_variables, nullptr, "The variables' names, in the order of the coordinates of a call.", nullptr},
    {"formula", get_formula, nullptr, "The functor's formula text.", nullptr},
    {"threads", get_threads, set_threads,
     "The \"Number of Threads\" setting; 0 means one thread per core that the process may run on (its CPU "
     "affinity mask), at most 128.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// A functor is written for a pickle or a deep copy in its turn: an evaluation under way on another
// thread sets the cells of its variables.
void save_in_turn(core::serialization::output_archive_t& ar, const void* handle) {
    const functor_turn turn(static_cast<const functor_type*>(handle)->get_shared().get());
    cplx_functor_archive_ops.save(ar, handle);
}

const archive_ops_t archive_ops{save_in_turn, cplx_functor_archive_ops.load, cplx_functor_archive_ops.copy,
                                cplx_functor_archive_ops.destroy};

}  // namespace

int init_cplx_functor_obj(PyObject* module) {
    PyTypeObject* arrays = import_wrapper_type(array_module, "cplx_array_obj", wrapper_size, cplx_array_table);
    if (!arrays) return -1;
    Py_DECREF(arrays);
    return wrapper::add_to_module(
        module, "ulvane.core.entities.cplx_functor_obj",
        {{Py_tp_doc, const_cast<char*>("cplx_functor_obj()\n\nA functor of complex value. f(*coords) evaluates it: one "
                                       "coordinate per variable, each a float (the result is a complex) or an "
                                       "array (the result is a cplx_array_obj).")},
         {Py_tp_call, reinterpret_cast<void*>(call)},
         {Py_tp_getset, properties}},
        wrapper::common_operations, archive_ops);
}

}  // namespace ulvane::python
