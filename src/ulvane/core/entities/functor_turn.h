#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace ulvane::python {

// One caller at a time per functor implementation (the handles of several wrappers may share
// one): an evaluation, a change of its settings, or a pickle or deep copy of it waits, with the
// interpreter lock released, until the one under way has finished, since an evaluation releases
// that lock while it runs. The callers are served in the order in which they came (a ticket
// lock), so that a thread that calls again and again holds a waiting one up by the call under way
// at most. On the thread that runs the signal handlers the wait runs them, and a handler that
// raises ends it: the caller gives up its place (ulvane_exc, the handler's exception set) and
// those behind it move up. The thread that holds or awaits the turn cannot take it again: Python
// code that runs meanwhile on that thread (a signal handler, a hook) is refused with
// std::runtime_error, for the evaluation uses the functor's state and its pool, and a second
// ticket behind the thread's own would never come.
class functor_turn {
public:
    // Takes the turn; needs the interpreter lock, which it holds again on return.
    explicit functor_turn(const void* functor);
    functor_turn(const functor_turn&) = delete;
    functor_turn& operator=(const functor_turn&) = delete;
    ~functor_turn();

    // The fork handlers: before the fork the registry is taken, so that the child finds it whole;
    // in the parent it is let go. In the child only the thread that forked remains: its own turns
    // stay, held or served at once, those of the other threads go, and the locks and condition
    // variables, which those threads may have held or waited on, are made anew.
    static void before_fork();
    static void after_fork_in_parent();
    static void after_fork_in_child();

    // Observer, for tests: the callers whose tickets for the functor's turn are held or awaited.
    static std::size_t callers(const void* functor);

private:
    struct entry_t {
        std::mutex mutex;
        std::condition_variable served;
        std::uint64_t next_ticket = 0;
        std::uint64_t serving = 0;
        // Tickets of callers that gave up before their turn: passed over when it comes.
        std::set<std::uint64_t> abandoned;
        std::size_t users = 0;
    };
    using entries_t = std::map<const void*, entry_t>;
    struct registry_t {
        std::mutex mutex;
        entries_t entries;
    };

    static registry_t& registry();
    // This thread's turn on the entry, held or awaited, or null.
    static const functor_turn* own_turn(entries_t::const_iterator entry);
    // Serves the next ticket that a caller still waits for; `lock` holds the entry's mutex.
    static void serve_next(entry_t& entry, std::unique_lock<std::mutex>& lock);
    // Lets go of the turn, or of the place in the line after a wait that ended by an exception.
    void leave();
    void leave_registry();

    entries_t::iterator m_entry;
    std::uint64_t m_ticket = 0;
    // The turn that this thread took or awaited before this one.
    const functor_turn* m_outer;
};

}  // namespace ulvane::python
