// cplx_functor_obj: a functor_t<std::complex<double>>, made by the package's builders and handed
// over through the table's `adopt`. Calling it evaluates the functor: at one point for float
// coordinates, or over arrays through the functor's column evaluation, which runs on its thread
// pool and releases the GIL while it does. On the main thread an array evaluation stops at
// Ctrl-C (any signal whose Python handler raises).
#include "ulvane/core/functor/functor_t.h"

#include <chrono>
#include <complex>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ulvane/core/array/array_abi.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/core/entities/entities_module.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using cplx = std::complex<double>;
using functor_type = core::functor_t<cplx>;
using wrapper = wrapper_type_t<functor_type, cplx_functor_vtable_t>;

const array_vtable_t<cplx>* cplx_array_table = nullptr;
// The thread that runs Python's signal handlers (threading.main_thread()).
unsigned long main_thread_ident = 0;

functor_type::implementation_type* functor_of(PyObject* self) {
    functor_type* functor = wrapper::handle(self);
    return functor ? guarded([&] { return functor->getp(); }, nullptr) : nullptr;
}

// One caller at a time per functor implementation (the handles of several wrappers may share
// one): an evaluation or a change of its settings waits, with the interpreter lock released,
// until the one under way has finished, since an evaluation releases that lock while it runs.
// Recursive, so that Python code run by an evaluation may call the same functor, as it could
// without the turn.
class functor_turn {
public:
    explicit functor_turn(const void* functor) {
        {
            const std::lock_guard lock(registry().mutex);
            m_entry = registry().entries.try_emplace(functor).first;
            ++m_entry->second.users;
        }
        if (m_entry->second.mutex.try_lock()) return;
        Py_BEGIN_ALLOW_THREADS m_entry->second.mutex.lock();
        Py_END_ALLOW_THREADS
    }
    functor_turn(const functor_turn&) = delete;
    functor_turn& operator=(const functor_turn&) = delete;
    ~functor_turn() {
        m_entry->second.mutex.unlock();
        const std::lock_guard lock(registry().mutex);
        if (--m_entry->second.users == 0) registry().entries.erase(m_entry);
    }

private:
    struct entry_t {
        std::recursive_mutex mutex;
        std::size_t users = 0;
    };
    struct registry_t {
        std::mutex mutex;
        std::map<const void*, entry_t> entries;
    };

    // Never destroyed: a daemon thread may still hold a turn while the process exits.
    static registry_t& registry() {
        static registry_t* const instance = new registry_t;
        return *instance;
    }

    std::map<const void*, entry_t>::iterator m_entry;
};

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

// Fewer points than the functor's cancel-poll interval: the evaluation could not stop before its end.
constexpr std::size_t interruptible_points = 1024;
// How often the waiting thread runs the signal handlers.
constexpr std::chrono::milliseconds signal_check_interval{40};

// The evaluation of the columns. On the main thread, where Python runs its signal handlers, a
// helper thread evaluates (chunk 0 of a parallel evaluation included) while this one waits with the
// GIL released, taking it back every signal_check_interval for PyErr_CheckSignals. When a handler
// raises, the functor is cancelled, the helper's evaluation stops at its next poll, the flag is
// cleared and false answered with the handler's exception set. Evaluation errors are rethrown here.
bool evaluate_interruptibly(functor_type::implementation_type* functor, std::size_t n,
                            const core::functor::coordinate_columns& columns, cplx* out) {
    if (n < interruptible_points || PyThread_get_thread_ident() != main_thread_ident) {
        functor->evaluate_columns(n, columns, out, true);
        return true;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr error;
    std::thread helper([&] {
        try {
            functor->evaluate_columns(n, columns, out, true);
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    bool interrupted = false;
    for (bool stopped = false; !stopped;) {
        PyThreadState* state = PyEval_SaveThread();
        {
            std::unique_lock lock(mutex);
            stopped = finished.wait_for(lock, signal_check_interval, [&] { return done; });
        }
        PyEval_RestoreThread(state);
        if (!stopped && !interrupted && PyErr_CheckSignals() < 0) {
            interrupted = true;
            functor->cancel();
        }
    }
    helper.join();
    if (interrupted) {
        functor->clear_cancel();
        return false;
    }
    if (error) std::rethrow_exception(error);
    return true;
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
            if (!evaluate_interruptibly(functor, n, {columns.data(), 1, 0}, out.empty() ? nullptr : out.data()))
                return nullptr;
            return cplx_array_table->wrap(out);
        },
        nullptr);
}

PyObject* call_unguarded(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (kwargs && PyDict_GET_SIZE(kwargs) > 0) {
        PyErr_SetString(PyExc_TypeError, "cplx_functor_obj() takes no keyword arguments");
        return nullptr;
    }
    auto* functor = functor_of(self);
    if (!functor) return nullptr;
    const functor_turn turn(functor);
    const std::size_t variable_count = guarded([&] { return functor->get_variables().size(); }, std::size_t(-1));
    if (variable_count == std::size_t(-1)) return nullptr;
    const Py_ssize_t given = PyTuple_GET_SIZE(args);
    if (static_cast<std::size_t>(given) != variable_count)
        return PyErr_Format(PyExc_TypeError, "cplx_functor_obj() takes %zu coordinates, one per variable (%zd given)",
                            variable_count, given);
    std::vector<coordinate_t> coordinates(variable_count);
    bool numbers = true;
    for (std::size_t v = 0; v < variable_count; ++v) {
        if (!coordinates[v].read(PyTuple_GET_ITEM(args, static_cast<Py_ssize_t>(v)))) return nullptr;
        numbers = numbers && coordinates[v].is_number();
    }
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
    auto* functor = functor_of(self);
    if (!functor) return -1;
    const functor_turn turn(functor);
    return guarded(
        [&] {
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
    {"threads", get_threads, set_threads, "The \"Number of Threads\" setting; 0 means all cores.", nullptr},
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
    PyObject* threading = PyImport_ImportModule("threading");
    PyObject* main_thread = threading ? PyObject_CallMethod(threading, "main_thread", nullptr) : nullptr;
    PyObject* ident = main_thread ? PyObject_GetAttrString(main_thread, "ident") : nullptr;
    Py_XDECREF(threading);
    Py_XDECREF(main_thread);
    if (!ident) return -1;
    main_thread_ident = PyLong_AsUnsignedLong(ident);
    Py_DECREF(ident);
    if (PyErr_Occurred()) return -1;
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
