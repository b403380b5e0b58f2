#include "ulvane/core/functor/interpreter_lock.h"

#include <atomic>

namespace ulvane::core::functor {

namespace {

// Read by every evaluating thread, written by the Python layer at import and at exit.
std::atomic<const interpreter_lock_hooks_t*> installed{nullptr};

}  // namespace

void install_interpreter_lock_hooks(const interpreter_lock_hooks_t* hooks) { installed.store(hooks); }

const interpreter_lock_hooks_t* installed_interpreter_lock_hooks() { return installed.load(); }

}  // namespace ulvane::core::functor
