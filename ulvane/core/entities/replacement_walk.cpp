/*
 * Keeps the state of the replacement running on each thread, reached through one thread-local
 * pointer. The outermost guard owns the three sets and nested guards borrow them, so what a handle
 * has done is remembered until the outermost one ends.
 */
#include "ulvane/core/entities/replacement_walk.h"

#include <memory>
#include <unordered_set>

namespace ulvane::core::entities {

// The handles that have acted, those that a replacement visit has run through, and those below
// which one replaced a parameter.
struct replacement_walk_state {
    std::unordered_set<const void*> reached;
    std::unordered_set<const void*> visited;
    std::unordered_set<const void*> replaced_below;
};

namespace {

thread_local replacement_walk_state* running_walk = nullptr;

}  // namespace

replacement_walk::replacement_walk(const void* handle)
    : m_owned(running_walk ? std::unique_ptr<replacement_walk_state>() : std::make_unique<replacement_walk_state>()),
      m_state(running_walk ? running_walk : m_owned.get()),
      m_handle(handle) {
    m_first_reach = m_state->reached.insert(handle).second;
    // Set only after the insert has succeeded: if that throws, the destructor does not run, and
    // the pointer would outlive its state.
    running_walk = m_state;
}

replacement_walk::~replacement_walk() {
    // A nested guard leaves the pointer alone, since the outer calls still use the walk.
    if (m_owned) running_walk = nullptr;
}

bool replacement_walk::visited() const { return m_state->visited.contains(m_handle); }

const void* replacement_walk::running() { return running_walk; }

// Needs a running walk; note_replacement_visit makes sure of one before calling.
void replacement_walk::note_visited(const void* handle) { running_walk->visited.insert(handle); }

bool replacement_walk::replaced_below() const { return m_state->replaced_below.contains(m_handle); }

void replacement_walk::note_replaced_below(const void* handle) { running_walk->replaced_below.insert(handle); }

// With the pointer cleared, the next guard starts a walk with sets of its own, until the
// destructor puts the held one back.
replacement_walk::pause::pause() : m_held(running_walk) { running_walk = nullptr; }

replacement_walk::pause::~pause() { running_walk = m_held; }

}  // namespace ulvane::core::entities
