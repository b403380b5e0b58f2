#pragma once

// Release of the Python interpreter lock around a parallel array evaluation, through a table of
// functions that the Python layer installs when it is imported. Without a table nothing is
// released: the library builds and runs without Python.
namespace ulvane::core::functor {

struct interpreter_lock_hooks_t {
    // Releases the lock when the calling thread holds it (PyEval_SaveThread) and answers the saved
    // thread state; answers null, releasing nothing, when it does not hold it.
    void* (*release)();
    // Re-acquires the lock on a state that `release` answered (PyEval_RestoreThread).
    void (*restore)(void* state);
};

// Installs the table (null removes it). The table must stay alive while installed.
void install_interpreter_lock_hooks(const interpreter_lock_hooks_t* hooks);
const interpreter_lock_hooks_t* installed_interpreter_lock_hooks();

// Releases the lock for its lifetime, when this thread holds it, and re-acquires it on every way
// out; nested or lock-free callers release nothing.
class interpreter_lock_release {
public:
    interpreter_lock_release();
    interpreter_lock_release(const interpreter_lock_release&) = delete;
    interpreter_lock_release& operator=(const interpreter_lock_release&) = delete;
    ~interpreter_lock_release();

private:
    const interpreter_lock_hooks_t* m_hooks;
    void* m_state = nullptr;
};

}  // namespace ulvane::core::functor
