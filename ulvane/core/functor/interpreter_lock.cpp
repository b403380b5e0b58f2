#include "ulvane/core/functor/interpreter_lock.h"

#include <atomic>

namespace ulvane::core::functor {

namespace {

// Read by every evaluating thread, written by the Python layer at import and at exit.
std::atomic<const interpreter_lock_hooks_t*> installed{nullptr};

}  // namespace

void install_interpreter_lock_hooks(const interpreter_lock_hooks_t* hooks) { installed.store(hooks); }

const interpreter_lock_hooks_t* installed_interpreter_lock_hooks() { return installed.load(); }

interpreter_lock_release::interpreter_lock_release() : m_hooks(installed_interpreter_lock_hooks()) {
    if (m_hooks) m_state = m_hooks->release();
}

interpreter_lock_release::~interpreter_lock_release() {
    if (m_state) m_hooks->restore(m_state);
}

}  // namespace ulvane::core::functor
