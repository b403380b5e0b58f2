#pragma once

// A stand-in for the Python interpreter lock between threads: one mutex that each thread holds or
// not, installed as the library's interpreter lock hooks while an instance lives. A thread holds
// it between its calls into the library, as a Python thread does, and the library releases and
// takes it back as it would the interpreter's. A thread runs stand-in signal handlers while it
// holds a signal_handlers scope, as the interpreter's main thread runs the real ones.
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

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

    // The calling thread's signal handlers while the scope lives: `handler`, run by the library
    // with the lock held, raises by answering true.
    class signal_handlers {
    public:
        explicit signal_handlers(std::function<bool()> handler) : m_handler(std::move(handler)) { t_handlers = this; }
        signal_handlers(const signal_handlers&) = delete;
        signal_handlers& operator=(const signal_handlers&) = delete;
        ~signal_handlers() { t_handlers = nullptr; }

        // The runs, and those without the lock.
        int runs() const { return m_runs; }
        int runs_without_lock() const { return m_runs_without_lock; }

    private:
        friend class mutex_interpreter_lock;
        std::function<bool()> m_handler;
        int m_runs = 0;
        int m_runs_without_lock = 0;
    };

    // Runs of the handlers asked of threads that hold no signal_handlers scope.
    static int stray_signal_runs() { return s_stray_runs; }

private:
    static void* release() {
        if (!t_held) return nullptr;
        unlock();
        return &s_token;
    }
    static void restore(void*) { lock(); }
    static bool runs_signal_handlers() { return t_handlers != nullptr; }
    static bool signal_raised() {
        signal_handlers* handlers = t_handlers;
        if (!handlers) {
            ++s_stray_runs;
            return false;
        }
        ++handlers->m_runs;
        handlers->m_runs_without_lock += t_held ? 0 : 1;
        return handlers->m_handler();
    }

    static inline std::mutex s_mutex;
    static inline thread_local bool t_held = false;
    static inline thread_local signal_handlers* t_handlers = nullptr;
    static inline std::atomic<int> s_stray_runs{0};
    static inline int s_token = 0;
    const ulvane::core::functor::interpreter_lock_hooks_t m_hooks{holds, release, restore, runs_signal_handlers,
                                                                  signal_raised};
};

}  // namespace test_lock
