#pragma once

#include <cxxabi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"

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
    // Whether the calling thread is the one that runs the interpreter's signal handlers (its main
    // thread); null where none does.
    bool (*runs_signal_handlers)() = nullptr;
    // On that thread, with the lock held: runs the handlers of the signals that came; true when
    // one raised, its exception then being set on the thread for the caller to pass on.
    bool (*signal_raised)() = nullptr;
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

// How often a thread that waits with the lock released wakes to run the signal handlers, on the
// thread that runs them, so that Ctrl-C ends the wait as it ends an evaluation.
inline constexpr std::chrono::milliseconds signal_check_period{20};

// Waits on `changed` until done() holds, `lock` holding its mutex on entry and on every way out:
// with the interpreter lock released while done() does not hold, and taken back without the
// mutex, so that a thread that holds the interpreter lock and waits for the mutex never holds
// this one up. On the thread that runs the signal handlers, when it held the lock, it wakes every
// signal_check_period to run them with the lock held and the mutex not; when one raises, the wait
// ends by ulvane_exc naming `awaited`, the handler's exception being set for the caller. A forced
// unwind passes through.
template <class Done>
void wait_without_interpreter_lock(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                                   const char* awaited, Done done) {
    const interpreter_lock_hooks_t* hooks = installed_interpreter_lock_hooks();
    std::mutex& mutex = *lock.mutex();
    try {
        while (!done()) {
            lock.unlock();
            void* const state = hooks ? hooks->release() : nullptr;
            const bool checks =
                state && hooks->runs_signal_handlers && hooks->signal_raised && hooks->runs_signal_handlers();
            bool due = false;
            {
                std::unique_lock waiting(mutex);
                if (checks)
                    due = !changed.wait_for(waiting, signal_check_period, done);
                else
                    changed.wait(waiting, done);
            }
            if (state) hooks->restore(state);
            const bool raised = due && hooks->signal_raised();
            lock.lock();
            if (raised) throw_ulvane_exc(std::string("the wait for ") + awaited + " ended: a signal handler raised");
        }
    } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        throw;
    }
}

}  // namespace ulvane::core::functor
