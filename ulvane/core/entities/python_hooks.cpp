/*
 * Keeps the process-wide table of Python functions in an atomic pointer and sends reference
 * counting and hook calls through it. Without a table, attaching and releasing just move the
 * pointer. They take no GIL themselves, so the caller must hold it, while a hook call acquires it
 * for the length of the call.
 */
#include "ulvane/core/entities/python_hooks.h"

#include <atomic>
#include <exception>

#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::entities {

namespace {

// Read from any thread that reaches a hook, written once by the Python layer.
std::atomic<const python_hooks_t*> installed{nullptr};

// Hands back the state that acquiring the GIL returned, also when the call in between throws.
class gil_guard {
public:
    explicit gil_guard(const python_hooks_t& hooks) : m_hooks(hooks), m_state(hooks.gil_ensure()) {}
    gil_guard(const gil_guard&) = delete;
    gil_guard& operator=(const gil_guard&) = delete;
    ~gil_guard() { m_hooks.gil_release(m_state); }

private:
    const python_hooks_t& m_hooks;
    int m_state;
};

}  // namespace

void install_python_hooks(const python_hooks_t* hooks) { installed.store(hooks); }

const python_hooks_t* installed_python_hooks() { return installed.load(); }

void attach_python_object(PyObject*& slot, PyObject* object) {
    if (object == slot) return;
    release_python_object(slot);
    slot = object;
    const python_hooks_t* hooks = installed_python_hooks();
    if (slot && hooks) hooks->incref(slot);
}

void release_python_object(PyObject*& slot) {
    PyObject* object = slot;
    // Emptied before the decref, which may destroy the object and run Python code that comes back
    // to this slot.
    slot = nullptr;
    const python_hooks_t* hooks = installed_python_hooks();
    if (object && hooks) hooks->decref(object);
}

void run_python_hook(PyObject* const& slot, const char* method) {
    if (!slot) return;
    const python_hooks_t* hooks = installed_python_hooks();
    if (!hooks) return;
    const std::string name = method;
    int error_flag = 0;
    // Starts true so that an object released during the wait counts as no failure.
    bool fetched = true;
    {
        gil_guard gil(*hooks);
        // The object may have been released while waiting for the GIL.
        if (slot) fetched = hooks->call_method(slot, name, &error_flag);
    }
    // Failures are reported after the guard's scope has ended, not under its hold on the GIL.
    if (!fetched)
        event_dispatcher_i::hold_back_reaction_error(std::make_exception_ptr(ulvane_exc(
            "Python '" + name + "' method could not be called: cy_call_func of ulvane.core.common is not available")));
    else if (error_flag != 0)
        event_dispatcher_i::hold_back_reaction_error(
            std::make_exception_ptr(ulvane_exc("Python '" + name + "' method returned error")));
}

}  // namespace ulvane::core::entities
