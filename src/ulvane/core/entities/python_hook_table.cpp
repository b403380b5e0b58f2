// The library's way into Python: reference counts, the GIL, the signal handlers, and the methods
// of attached objects called through cy_call_func of ulvane.core.common; and what a forked child
// process resets of the state that the library's threads share.
#include "ulvane/core/entities/python_hooks.h"

#include <pthread.h>

#include <atomic>
#include <string>

#include "ulvane/core/common/common_abi.h"
#include "ulvane/core/entities/entities_module.h"
#include "ulvane/core/entities/functor_turn.h"
#include "ulvane/core/functor/evaluation_gate.h"
#include "ulvane/core/functor/interpreter_lock.h"

namespace ulvane::python {

namespace {

void incref(PyObject* object) { Py_IncRef(object); }
void decref(PyObject* object) { Py_DecRef(object); }
int gil_ensure() { return static_cast<int>(PyGILState_Ensure()); }
void gil_release(int state) { PyGILState_Release(static_cast<PyGILState_STATE>(state)); }

// The function is fetched anew for every call. A failed fetch is reported like a failing method,
// through sys.unraisablehook, and leaves no Python error set: the library raises its own error.
bool call_method(PyObject* object, const std::string& method, int* error_flag) {
    cy_call_func_t* call = import_function(cy_call_func_abi);
    if (!call) {
        PyErr_FormatUnraisable("Exception ignored while fetching cy_call_func for the Python '%s' method of %R",
                               method.c_str(), object);
        return false;
    }
    Py_XDECREF(call(object, method, error_flag));
    return true;
}

constexpr core::entities::python_hooks_t table{incref, decref, gil_ensure, gil_release, call_method};

bool holds_gil() { return Py_IsInitialized() && PyGILState_Check(); }
// Only a thread that holds the GIL releases it: a thread that never took it (a pool worker, a
// C++ caller) and an evaluation nested in one that already released it leave it alone.
void* release_gil() { return holds_gil() ? PyEval_SaveThread() : nullptr; }
void restore_gil(void* state) { PyEval_RestoreThread(static_cast<PyThreadState*>(state)); }

// The thread that runs Python's signal handlers (threading.main_thread()); in a forked child the
// thread that forked, the child's only one.
std::atomic<unsigned long> main_thread_ident{0};

bool runs_signal_handlers() { return PyThread_get_thread_ident() == main_thread_ident.load(std::memory_order_relaxed); }
bool signal_raised() { return PyErr_CheckSignals() < 0; }

constexpr core::functor::interpreter_lock_hooks_t lock_table{holds_gil, release_gil, restore_gil, runs_signal_handlers,
                                                             signal_raised};

int find_main_thread() {
    PyObject* threading = PyImport_ImportModule("threading");
    PyObject* main_thread = threading ? PyObject_CallMethod(threading, "main_thread", nullptr) : nullptr;
    PyObject* ident = main_thread ? PyObject_GetAttrString(main_thread, "ident") : nullptr;
    Py_XDECREF(threading);
    Py_XDECREF(main_thread);
    if (!ident) return -1;
    main_thread_ident = PyLong_AsUnsignedLong(ident);
    Py_DECREF(ident);
    return PyErr_Occurred() ? -1 : 0;
}

// In a forked child only the thread that forked runs: what the others held or awaited goes, as
// CPython resets its own locks there.
void after_fork_in_child() {
    main_thread_ident = PyThread_get_thread_ident();
    core::functor::reset_evaluation_gate_after_fork();
    functor_turn::after_fork_in_child();
}

// Entities that outlive the interpreter (statics of the library) must not touch it.
void uninstall() {
    core::entities::install_python_hooks(nullptr);
    core::functor::install_interpreter_lock_hooks(nullptr);
}

}  // namespace

int install_python_hook_table() {
    static const int registered = Py_AtExit(uninstall);
    if (registered < 0) {
        PyErr_SetString(PyExc_RuntimeError, "cannot register the removal of the Python hook table at exit");
        return -1;
    }
    static const int fork_handlers =
        pthread_atfork(functor_turn::before_fork, functor_turn::after_fork_in_parent, after_fork_in_child);
    if (fork_handlers != 0) {
        PyErr_Format(PyExc_RuntimeError, "cannot register the library's fork handlers (error %d)", fork_handlers);
        return -1;
    }
    if (find_main_thread() < 0) return -1;
    core::entities::install_python_hooks(&table);
    core::functor::install_interpreter_lock_hooks(&lock_table);
    return 0;
}

}  // namespace ulvane::python
