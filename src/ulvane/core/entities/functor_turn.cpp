#include "ulvane/core/entities/functor_turn.h"

#include <new>
#include <stdexcept>

#include "ulvane/core/functor/interpreter_lock.h"

namespace ulvane::python {

namespace {

// The turns that this thread holds or awaits, the innermost first, the others through m_outer.
thread_local const functor_turn* t_innermost = nullptr;

}  // namespace

functor_turn::functor_turn(const void* functor) : m_outer(t_innermost) {
    {
        const std::lock_guard lock(registry().mutex);
        m_entry = registry().entries.try_emplace(functor).first;
        ++m_entry->second.users;
    }
    if (own_turn(m_entry)) {
        leave_registry();
        throw std::runtime_error(
            "cplx_functor_obj: this functor is being evaluated, copied or pickled by this very thread, or waited for "
            "by it; code that runs meanwhile (a signal handler, a hook) cannot call, copy, pickle or change it");
    }
    entry_t& entry = m_entry->second;
    std::unique_lock lock(entry.mutex);
    m_ticket = entry.next_ticket++;
    t_innermost = this;
    try {
        core::functor::wait_without_interpreter_lock(lock, entry.served, "a functor's turn",
                                                     [&] { return entry.serving == m_ticket; });
    } catch (...) {
        // A signal handler raised, or a finalising interpreter ends this thread by a forced unwind.
        lock.unlock();
        leave();
        throw;
    }
}

functor_turn::~functor_turn() { leave(); }

// A ticket served at the moment its caller gave up is passed on as a turn that was held.
void functor_turn::leave() {
    entry_t& entry = m_entry->second;
    {
        std::unique_lock lock(entry.mutex);
        if (entry.serving == m_ticket)
            serve_next(entry, lock);
        else
            entry.abandoned.insert(m_ticket);
    }
    t_innermost = m_outer;
    leave_registry();
}

void functor_turn::serve_next(entry_t& entry, std::unique_lock<std::mutex>& lock) {
    ++entry.serving;
    while (entry.abandoned.erase(entry.serving) > 0) ++entry.serving;
    lock.unlock();
    entry.served.notify_all();
}

void functor_turn::leave_registry() {
    const std::lock_guard lock(registry().mutex);
    if (--m_entry->second.users == 0) registry().entries.erase(m_entry);
}

const functor_turn* functor_turn::own_turn(entries_t::const_iterator entry) {
    for (const functor_turn* turn = t_innermost; turn; turn = turn->m_outer)
        if (entries_t::const_iterator(turn->m_entry) == entry) return turn;
    return nullptr;
}

void functor_turn::before_fork() { registry().mutex.lock(); }

void functor_turn::after_fork_in_parent() { registry().mutex.unlock(); }

// What the other threads left in an entry is dropped unread (a set they were changing is left
// behind): the thread that forked holds the entry's turn or is served next.
void functor_turn::after_fork_in_child() {
    registry_t& r = registry();
    ::new (&r.mutex) std::mutex;
    for (auto it = r.entries.begin(); it != r.entries.end();) {
        entry_t& entry = it->second;
        ::new (&entry.mutex) std::mutex;
        ::new (&entry.served) std::condition_variable;
        ::new (&entry.abandoned) std::set<std::uint64_t>;
        const functor_turn* own = own_turn(it);
        if (!own) {
            it = r.entries.erase(it);
            continue;
        }
        entry.serving = own->m_ticket;
        entry.next_ticket = own->m_ticket + 1;
        entry.users = 1;
        ++it;
    }
}

std::size_t functor_turn::callers(const void* functor) {
    const std::lock_guard lock(registry().mutex);
    const auto found = registry().entries.find(functor);
    if (found == registry().entries.end()) return 0;
    entry_t& entry = found->second;
    const std::lock_guard entry_lock(entry.mutex);
    return static_cast<std::size_t>(entry.next_ticket - entry.serving) - entry.abandoned.size();
}

// Never destroyed: a daemon thread may still hold a turn while the process exits.
functor_turn::registry_t& functor_turn::registry() {
    static registry_t* const instance = new registry_t;
    return *instance;
}

}  // namespace ulvane::python
