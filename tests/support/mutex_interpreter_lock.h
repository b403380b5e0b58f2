#pragma once

// A stand-in for the Python interpreter lock between threads: one mutex that each thread holds or
// not, installed as the library's interpreter lock hooks while an instance lives. A thread holds
// it between its calls into the library, as a Python thread does, and the library releases and
// takes it back as it would the interpreter's.
#include <mutex>

#include "ulvane/core/functor/interpreter_lock.h"

namespace test_lock {

class mutex_interpreter_lock {
public:
    mutex_interpreter_lock() { ulvane::core::functor::install_interpreter_lock_hooks(&m_hooks); }
    mutex_interpreter_lock(const mutex_interpreter_lock&) = delete;
    mutex_interpreter_lock& operator=(const mutex_interpreter_lock&) = delete;
    ~mutex_interpreter_lock() { ulvane::core::functor::install_interpreter_lock_hooks(nullptr); }

    static void lock() {
        s_mutex.lock();
        t_held = true;
    }
    static void unlock() {
        t_held = false;
        s_mutex.unlock();
    }
    static bool holds() { return t_held; }

    // The lock held for a scope.
    class held {
    public:
        held() { lock(); }
        held(const held&) = delete;
        held& operator=(const held&) = delete;
        ~held() { unlock(); }
    };

private:
    static void* release() {
        if (!t_held) return nullptr;
        unlock();
        return &s_token;
    }
    static void restore(void*) { lock(); }

    static inline std::mutex s_mutex;
    static inline thread_local bool t_held = false;
    static inline int s_token = 0;
    const ulvane::core::functor::interpreter_lock_hooks_t m_hooks{holds, release, restore};
};

}  // namespace test_lock
