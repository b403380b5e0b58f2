#include "ulvane/core/functor/evaluation_gate.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/interpreter_lock.h"

namespace ulvane::core::functor {

namespace {

struct gate_t {
    std::mutex mutex;
    std::condition_variable changed;
    // Threads inside an evaluation, counted by their outermost entry.
    std::size_t evaluating = 0;
    std::size_t waiting_writers = 0;
    std::size_t waiting_evaluations = 0;
};

// Never destroyed: a daemon thread may still evaluate while the process exits.
gate_t& gate() {
    static gate_t* const instance = new gate_t;
    return *instance;
}

// The evaluations this thread is inside, counted while it held the interpreter lock.
thread_local unsigned t_depth = 0;
// This thread's own waits among those counted: a signal handler that runs while the thread waits
// may start another, and the thread that forks keeps them in the child.
thread_local std::size_t t_waiting_writes = 0;
thread_local std::size_t t_waiting_evaluations = 0;

// Waits until done() holds, counted meanwhile in `waiting` and in this thread's `own`; `lock` holds
// the gate's mutex on entry and on every way out.
template <class Done>
void wait_counted(std::unique_lock<std::mutex>& lock, std::size_t& waiting, std::size_t& own, const char* awaited,
                  Done done) {
    const auto leave = [&] {
        --own;
        if (--waiting == 0) gate().changed.notify_all();
    };
    ++waiting;
    ++own;
    try {
        wait_without_interpreter_lock(lock, gate().changed, awaited, done);
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

}  // namespace

evaluation_gate_entry::evaluation_gate_entry() {
    const interpreter_lock_hooks_t* hooks = installed_interpreter_lock_hooks();
    m_holds_lock = hooks && hooks->holds();
    if (!m_holds_lock) return;
    if (t_depth > 0) {
        ++t_depth;
        return;
    }
    gate_t& g = gate();
    std::unique_lock lock(g.mutex);
    // A write that this very thread waits to make (a signal handler evaluates meanwhile) waits for
    // this evaluation, not the other way round.
    const auto no_other_writer = [&] { return g.waiting_writers == t_waiting_writes; };
    if (!no_other_writer())
        wait_counted(lock, g.waiting_evaluations, t_waiting_evaluations, "the writes that wait", no_other_writer);
    ++g.evaluating;
    ++t_depth;
    m_counted = true;
}

evaluation_gate_entry::~evaluation_gate_entry() {
    if (!m_holds_lock) return;
    --t_depth;
    if (!m_counted) return;
    gate_t& g = gate();
    const std::lock_guard lock(g.mutex);
    if (--g.evaluating == 0 && g.waiting_writers > 0) g.changed.notify_all();
}

void wait_for_evaluations_before_write() {
    const interpreter_lock_hooks_t* hooks = installed_interpreter_lock_hooks();
    if (!hooks || !hooks->holds()) return;
    if (t_depth > 0)
        throw_ulvane_exc(
            "a value that an array evaluation reads cannot be written by code that runs during the evaluation on "
            "its own thread (a signal handler or a hook); write it once the evaluation has returned");
    gate_t& g = gate();
    std::unique_lock lock(g.mutex);
    const auto none_evaluating = [&] { return g.evaluating == 0; };
    if (!none_evaluating())
        wait_counted(lock, g.waiting_writers, t_waiting_writes, "the evaluations under way", none_evaluating);
}

void reset_evaluation_gate_after_fork() {
    gate_t& g = gate();
    ::new (&g.mutex) std::mutex;
    ::new (&g.changed) std::condition_variable;
    g.evaluating = t_depth > 0 ? 1 : 0;
    g.waiting_writers = t_waiting_writes;
    g.waiting_evaluations = t_waiting_evaluations;
}

evaluation_gate_counts_t evaluation_gate_counts() {
    const std::lock_guard lock(gate().mutex);
    return {gate().evaluating, gate().waiting_writers, gate().waiting_evaluations};
}

}  // namespace ulvane::core::functor
