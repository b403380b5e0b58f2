#pragma once

#include <cstddef>

// Python threads share the objects that an array evaluation reads, and an evaluation runs without
// the interpreter lock. So that a call still reads the parameters and settings of one moment, as
// it did when it held the lock throughout, a Python thread's write of one waits until no array
// evaluation of a Python thread is under way, and an evaluation that would start meanwhile waits
// for the write: writers go first, so that a thread that evaluates again and again holds up a write
// by one evaluation at most. A wait on the thread that runs the signal handlers runs them, and
// ends by ulvane_exc when one raises (Ctrl-C), the handler's exception being set. Without the
// interpreter lock hooks (a C++ program) nothing waits: one thread at a time changes and
// evaluates an object tree.
namespace ulvane::core::functor {

// Held by an array evaluation for its whole length. The outermost one of a thread that holds the
// lock counts the thread as evaluating, after waiting, with the lock released, for the writes that
// wait; nested ones (an evaluation inside a node, or run by Python code that the evaluation runs)
// only note the depth.
class evaluation_gate_entry {
public:
    evaluation_gate_entry();
    evaluation_gate_entry(const evaluation_gate_entry&) = delete;
    evaluation_gate_entry& operator=(const evaluation_gate_entry&) = delete;
    ~evaluation_gate_entry();

    // Whether the thread held the interpreter lock when the evaluation began.
    bool holds_interpreter_lock() const { return m_holds_lock; }

private:
    bool m_holds_lock = false;
    bool m_counted = false;
};

// Called by a Python thread that holds the lock before it writes a value that evaluations read:
// returns, with the lock held, once no evaluation is under way, and none starts before the thread
// next releases the lock. Throws ulvane_exc when this thread itself is inside an evaluation (code
// that the evaluation runs, such as a signal handler): waiting would never end.
void wait_for_evaluations_before_write();

// For the fork handler of a child process: the threads that counted here, other than the one that
// forked, are gone, so only what that thread holds stays counted (it may be inside an evaluation,
// when a signal handler forks), and the gate's mutex and condition variable are made anew, since
// one of the others may have held or waited on them.
void reset_evaluation_gate_after_fork();

// Observers, for tests: the threads counted as evaluating, and those that wait to write and to
// evaluate.
struct evaluation_gate_counts_t {
    std::size_t evaluating;
    std::size_t waiting_writers;
    std::size_t waiting_evaluations;
};
evaluation_gate_counts_t evaluation_gate_counts();

}  // namespace ulvane::core::functor
