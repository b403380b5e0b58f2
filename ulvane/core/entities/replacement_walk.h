#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ulvane::core::entities {

struct replacement_walk_state;

// One replace_parameter over an entity tree, shared by the calls that it makes on the members
// below, on the thread that runs it. Each call makes the call again on its members and on their
// members, so a handle is reached once per path of such steps to it: for a chain of expression
// nodes a number that grows like the Fibonacci numbers with the depth. In a walk each handle
// acts once: a later reach would find everything below the handle replaced and rewired already.
// And an expression handle that a replacement visit of the walk has run through skips its own
// visit, which would find the old parameter nowhere below it: an expression's visit reaches the
// same handles every time, where another entity's may go through a list it keeps of them.
class replacement_walk {
public:
    // Enters the walk of the calling thread as the handle, or starts a walk when none runs; the
    // outermost call ends it, also when it throws.
    explicit replacement_walk(const void* handle);
    ~replacement_walk();
    replacement_walk(const replacement_walk&) = delete;
    replacement_walk& operator=(const replacement_walk&) = delete;

    // False when an earlier call of this walk has acted for the handle.
    bool first_reach() const { return m_first_reach; }
    // True when a replacement visit of this walk has run through the handle.
    bool visited() const;
    // True when a replacement visit of this walk replaced a parameter below the handle: its own
    // call then finds nothing left to replace, and is still a change of state for it.
    bool replaced_below() const;
    // The walk running on this thread (null when none runs); it identifies the walk's visitors.
    static const void* running();
    static void note_visited(const void* handle);
    static void note_replaced_below(const void* handle);

    // Holds the walk back while an event that it dispatches runs: whatever the event sets off
    // starts walks of its own.
    class pause {
    public:
        pause();
        ~pause();
        pause(const pause&) = delete;
        pause& operator=(const pause&) = delete;

    private:
        replacement_walk_state* m_held;
    };

private:
    std::unique_ptr<replacement_walk_state> m_owned;
    replacement_walk_state* m_state;
    bool m_first_reach;
    const void* m_handle;
};

// The visitor of a replacement's parameter visit: every parameter of the old identity becomes a
// sharing copy of the new one. It holds one pointer, so a std::function keeps it without an
// allocation.
template <class P>
class replacing_visitor {
public:
    struct call {
        const void* walk;
        std::uint64_t old_identity;
        const P* replacement;
        std::size_t replacements = 0;
    };

    explicit replacing_visitor(call& c) : m_call(&c) {}
    void operator()(P& visited) const {
        if (visited.get_hash_int() != m_call->old_identity) return;
        visited.assign_implementation(*m_call->replacement);
        ++m_call->replacements;
    }
    const void* walk() const { return m_call->walk; }
    std::size_t replacements() const { return m_call->replacements; }

private:
    call* m_call;
};

// The replacing visitor of the walk running on this thread that a visit of all parameters is
// given, or null for any other visit.
template <class P>
const replacing_visitor<P>* running_replacement(const std::function<void(P&)>& visitor, bool all) {
    const void* walk = replacement_walk::running();
    if (!walk || !all) return nullptr;
    const auto* replacing = visitor.template target<replacing_visitor<P>>();
    return replacing && replacing->walk() == walk ? replacing : nullptr;
}

// Called by an expression handle's parameter visit: a visit of all parameters by a replacing
// visitor of the walk running on this thread has run through the handle once it returns.
template <class P>
void note_replacement_visit(const void* handle, const std::function<void(P&)>& visitor, bool all) {
    if (running_replacement(visitor, all)) replacement_walk::note_visited(handle);
}

}  // namespace ulvane::core::entities
