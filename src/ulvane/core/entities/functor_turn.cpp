#include "ulvane/core/entities/functor_turn.h"

#include <Python.h>

#include <stdexcept>

namespace ulvane::python {

functor_turn::functor_turn(const void* functor) {
    {
        const std::lock_guard lock(registry().mutex);
        m_entry = registry().entries.try_emplace(functor).first;
        ++m_entry->second.users;
    }
    entry_t& entry = m_entry->second;
    std::unique_lock lock(entry.mutex);
    if (entry.serving != entry.next_ticket && entry.holder == std::this_thread::get_id()) {
        lock.unlock();
        leave_registry();
        throw std::runtime_error(
            "cplx_functor_obj: this functor is being evaluated, copied or pickled by this very thread; code that runs "
            "meanwhile (a signal handler, a hook) cannot call, copy, pickle or change it");
    }
    const std::uint64_t ticket = entry.next_ticket++;
    if (entry.serving != ticket) {
        lock.unlock();
        PyThreadState* const state = PyEval_SaveThread();
        {
            std::unique_lock waiting(entry.mutex);
            entry.served.wait(waiting, [&] { return entry.serving == ticket; });
        }
        // A finalising interpreter ends this thread here by a forced unwind: the turn goes on.
        try {
            PyEval_RestoreThread(state);
        } catch (...) {
            pass_on();
            throw;
        }
        lock.lock();
    }
    entry.holder = std::this_thread::get_id();
}

functor_turn::~functor_turn() { pass_on(); }

void functor_turn::pass_on() {
    entry_t& entry = m_entry->second;
    {
        const std::lock_guard lock(entry.mutex);
        entry.holder = {};
        ++entry.serving;
    }
    entry.served.notify_all();
    leave_registry();
}

void functor_turn::leave_registry() {
    const std::lock_guard lock(registry().mutex);
    if (--m_entry->second.users == 0) registry().entries.erase(m_entry);
}

// Never destroyed: a daemon thread may still hold a turn while the process exits.
functor_turn::registry_t& functor_turn::registry() {
    static registry_t* const instance = new registry_t;
    return *instance;
}

}  // namespace ulvane::python
