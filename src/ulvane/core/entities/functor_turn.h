#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace ulvane::python {

// One caller at a time per functor implementation (the handles of several wrappers may share
// one): an evaluation, a change of its settings, or a pickle or deep copy of it waits, with the
// interpreter lock released, until the one under way has finished, since an evaluation releases
// that lock while it runs. The callers are served in the order in which they came (a ticket
// lock), so that a thread that calls again and again holds a waiting one up by the call under way
// at most. The thread that holds the turn cannot take it again: Python code that runs during the
// evaluation on that thread (a signal handler, a hook) is refused with std::runtime_error, for
// the evaluation uses the functor's state and its pool meanwhile.
class functor_turn {
public:
    // Takes the turn; needs the interpreter lock, which it holds again on return.
    explicit functor_turn(const void* functor);
    functor_turn(const functor_turn&) = delete;
    functor_turn& operator=(const functor_turn&) = delete;
    ~functor_turn();

private:
    struct entry_t {
        std::mutex mutex;
        std::condition_variable served;
        std::uint64_t next_ticket = 0;
        std::uint64_t serving = 0;
        std::thread::id holder;
        std::size_t users = 0;
    };
    struct registry_t {
        std::mutex mutex;
        std::map<const void*, entry_t> entries;
    };

    static registry_t& registry();
    // Serves the next ticket and lets go of the entry.
    void pass_on();
    void leave_registry();

    std::map<const void*, entry_t>::iterator m_entry;
};

}  // namespace ulvane::python
