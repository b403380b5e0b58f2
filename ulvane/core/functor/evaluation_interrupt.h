#pragma once

#include <chrono>

// A check that the thread which calls an array evaluation runs from inside it, at the cancel polls
// of the points it evaluates itself (every 1024 points), at most once per interval: Python runs
// its signal handlers there, so that Ctrl-C stops a long evaluation of its main thread without a
// thread of its own. Other threads of the evaluation never run it.
namespace ulvane::core::functor {

class evaluation_interrupt_scope {
public:
    // True stops the evaluation: the check has cancelled the functor, so that every thread of the
    // evaluation stops at its next poll, and the poll that ran it throws the cancellation at once.
    using check_function = bool (*)(void* context);

    // Installs the check on this thread until the scope ends, the first run one interval from now.
    evaluation_interrupt_scope(check_function check, void* context, std::chrono::nanoseconds interval);
    evaluation_interrupt_scope(const evaluation_interrupt_scope&) = delete;
    evaluation_interrupt_scope& operator=(const evaluation_interrupt_scope&) = delete;
    ~evaluation_interrupt_scope();

    // At a cancel poll: runs this thread's check when it is due; true when it stops the evaluation.
    static bool poll();

private:
    check_function m_check;
    void* m_context;
    std::chrono::nanoseconds m_interval;
    std::chrono::steady_clock::time_point m_due;
    evaluation_interrupt_scope* m_previous;
};

}  // namespace ulvane::core::functor
