#pragma once

#include <cxxabi.h>

#include <utility>

// Release of the Python interpreter lock around an array evaluation whose work repays it, through a
// table of functions that the Python layer installs when it is imported. Without a table nothing
// is released: the library builds and runs without Python.
namespace ulvane::core::functor {

struct interpreter_lock_hooks_t {
    // Whether the calling thread holds the lock.
    bool (*holds)();
    // Releases the lock when the calling thread holds it (PyEval_SaveThread) and answers the saved
    // thread state; answers null, releasing nothing, when it does not hold it.
    void* (*release)();
    // Re-acquires the lock on a state that `release` answered (PyEval_RestoreThread). During the
    // interpreter's finalisation this ends the calling thread by a forced unwind.
    void (*restore)(void* state);
};

// Installs the table (null removes it). The table must stay alive while installed.
void install_interpreter_lock_hooks(const interpreter_lock_hooks_t* hooks);
const interpreter_lock_hooks_t* installed_interpreter_lock_hooks();

// Runs body with the lock released, when this thread holds it, and re-acquires it on every way
// out; nested or lock-free callers release nothing. The lock is taken back outside any
// destructor, so that the forced unwind by which a finalising interpreter ends the thread can
// pass; a forced unwind out of body leaves without the lock.
template <class Body>
void run_without_interpreter_lock(Body&& body) {
    const interpreter_lock_hooks_t* hooks = installed_interpreter_lock_hooks();
    void* const state = hooks ? hooks->release() : nullptr;
    try {
        std::forward<Body>(body)();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        if (state) hooks->restore(state);
        throw;
    }
    if (state) hooks->restore(state);
}

}  // namespace ulvane::core::functor
