/*
 * Keeps a stack of periodic checks for each thread, linked through the scopes themselves:
 * constructing a scope puts it on top, destroying it uncovers the one before, and a poll consults
 * only the innermost. Nothing is locked, since a thread sees only its own stack. Scopes must
 * therefore end on the thread that began them, in reverse order.
 */
#include "ulvane/core/functor/evaluation_interrupt.h"

namespace ulvane::core::functor {

namespace {

// Points to the innermost live scope of this thread but does not own it; it starts as nullptr on a
// new thread, which is why polls on worker threads find no check.
thread_local evaluation_interrupt_scope* t_scope = nullptr;

}  // namespace

evaluation_interrupt_scope::evaluation_interrupt_scope(check_function check, void* context,
                                                       std::chrono::nanoseconds interval)
    : m_check(check),
      m_context(context),
      m_interval(interval),
      m_due(std::chrono::steady_clock::now() + interval),
      m_previous(t_scope) {
    // Comes after m_previous has taken the old value; the other way round the scope would link to
    // itself and the outer check would be lost.
    t_scope = this;
}

evaluation_interrupt_scope::~evaluation_interrupt_scope() { t_scope = m_previous; }

bool evaluation_interrupt_scope::poll() {
    evaluation_interrupt_scope* const scope = t_scope;
    // Without a scope the poll ends before it reads the clock, so threads that have no check pay
    // only for this test.
    if (!scope) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now < scope->m_due) return false;
    // The next run is counted from this poll, not from the missed due time, so a late poll causes
    // no burst: with an interval of 100 ms, due at 100 and polled at 350, the next run is due at
    // 450. It is set before the check runs, so a check that itself polls on this thread does not
    // start again within the interval.
    scope->m_due = now + scope->m_interval;
    return scope->m_check(scope->m_context);
}

}  // namespace ulvane::core::functor
