#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "ulvane/core/entities/event_dispatcher_interface_t.h"
#include "ulvane/core/entities/scoped_connection_t.h"
#include "ulvane/core/entities/signal_t.h"

namespace ulvane::core::entities {

// Draws a connection key from this thread's engine, seeded once from a random device.
std::uint64_t random_connection_id();

// Passed to bind_to or forward_from, makes a subscription that holds its subscriber by a plain
// pointer: the choice of a subscriber that outlives every emission of its peer (one on the stack
// of the only thread that emits). Without it a subscription tracks its subscriber.
struct untracked_t {
    explicit untracked_t() = default;
};
inline constexpr untracked_t untracked{};

// The registry of an implementation object's integer events and of the subscriptions it
// has made. First base of every implementation class, so its address is the entity's
// identity. Used by one thread at a time; its signals may besides be connected to, dropped from
// and emitted through by subscribers on other threads, as handles that share it are.
//
// A subscription runs on the thread that emits the peer's event, and the subscriber's last handle
// may be dropped on another thread meanwhile. So the callbacks that bind_to and the bind_to_*
// operations connect track their subscriber, which whoever holds its shared pointer has handed its
// weak reference (track_as): each locks this object before it runs, holding it alive until it
// returns (the subscriber may then be destroyed on the emitting thread), and is skipped once this
// object is gone. The reference is kept with the subscription records, so that the hundreds of
// thousands of parameters of a model, which subscribe to nothing, pay nothing for it. It is handed
// in:
// - by a handle, before each of its bind_to and bind_to_*, and as it wires its implementation to
//   its members and settings (entity_t), on construction, on load and on a parameter's replacement;
//   so every subscription this object makes after that is tracked, itself as well: a container's
//   new member, a layer's new material, a model's new functor. The entities that make those are
//   constrained entities, which subscribe to their "Name" and "Notes" when wired, so they have the
//   reference however empty their lists start;
// - by the load of a setting, whose link to the setting it follows is made then (setting_t).
// A subscription made without the reference (in a constructor, before any of the above, or on an
// object no shared pointer holds) has nothing to lock and holds this object by a plain pointer;
// nothing renews it once the reference arrives. It is made so only where its maker says so by
// passing `untracked`; one that does not say so is a fault, which debug builds stop at. An object
// whose own subscription must be tracked makes it in on_tracked (a text data set's watch of its
// settings, a setting's link).
//
// Events 100 and 101 are known from the start, and the object's own reactions to them are no
// slots: a model makes hundreds of thousands of parameters, most of which nobody but their parent
// ever hears. An own reaction still runs before every slot, is silenced by unbind_all of its
// event, by disconnect_all and by disconnect_from(identity()), and counts as a subscription to
// the object itself.
class event_dispatcher_i {
public:
    event_dispatcher_i();
    // A copy gets a fresh dispatcher: events 100 and 101 and no other records.
    event_dispatcher_i(const event_dispatcher_i&);
    event_dispatcher_i& operator=(const event_dispatcher_i&) = delete;
    virtual ~event_dispatcher_i();

    virtual void on_state_changed() {}
    virtual void on_value_changed() {}
    virtual event_dispatcher_i* clone() const = 0;

    // Hands this object the weak reference to itself that its subscriptions from now on lock;
    // `self` comes from the shared pointer that holds it. Makes the subscription records if there
    // are none yet; a reference already kept stays, through disconnect_all as well. The first
    // reference kept calls on_tracked.
    void track_as(const std::weak_ptr<event_dispatcher_i>& self);

    void register_event_type(int id);
    void register_event_type(int id, std::function<void()> callback);
    [[nodiscard]] scoped_connection_t bind(int id, std::function<void()> callback);
    // Connects to event `id` a forwarder that dispatches event `as` on the subscriber while it lives.
    [[nodiscard]] scoped_connection_t bind_forwarder(int id, std::weak_ptr<event_dispatcher_i> subscriber, int as);
    // Subscribes `callback` to event `id` of `other`, tracking this object; returns the key.
    std::uint64_t bind_to(const event_dispatcher_interface_t& other, int id, std::function<void()> callback);
    std::uint64_t bind_to(const event_dispatcher_interface_t& other, int id, std::function<void()> callback,
                          untracked_t);
    std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& other, std::function<void()> callback);
    std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& other);
    std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& other, std::function<void()> callback);
    std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& other);
    // Subscribes to event `id` of `other`, dispatched on this object as event `as`; returns the key.
    // bind_to_state_changed(other) and bind_to_value_changed(other) forward their event unchanged.
    std::uint64_t forward_from(const event_dispatcher_interface_t& other, int id, int as);
    std::uint64_t forward_from(const event_dispatcher_interface_t& other, int id, int as, untracked_t);
    void unbind_all(int id);
    void remove_disconnected();
    // Costs a constant while no slot has died anywhere in the process since the last sweep of this
    // object's records, and a sweep of them (remove_disconnected) otherwise.
    void disconnect(std::uint64_t key);
    void disconnect_all();
    void disconnect_from(std::uint64_t owner);
    void dispatch(int id);
    void dispatch_state_changed() { dispatch(state_changed_event); }
    void dispatch_value_changed() { dispatch(value_changed_event); }

    std::uint64_t identity() const { return reinterpret_cast<std::uint64_t>(this); }

    // Whether this object holds a live subscription to the entity with this identity.
    bool is_connected_to(std::uint64_t owner) const;

    // For an object's own reactions: an error that must not stop the event on its way. Inside a
    // dispatch it is held back until the outermost dispatch on this thread has delivered its event
    // everywhere, and then thrown from it (the first one, unless another exception stopped the
    // event); outside any dispatch it is thrown at once.
    static void hold_back_reaction_error(std::exception_ptr error);

    // Replaces the key source (tests force collisions with it); returns the previous one.
    using key_source_t = std::uint64_t (*)();
    static key_source_t set_key_source(key_source_t source);

protected:
    // Called once this object keeps its reference, for the subscriptions that must be tracked
    // (untracked, an emission already running one may go on after it is dropped).
    virtual void on_tracked() {}
    // Whether this object keeps its reference, so that a subscription made now is tracked.
    bool is_tracked() const { return tracking_self() != nullptr; }
    // `callback`, made to lock this object before it runs and to be skipped once it is gone: for a
    // subscription kept outside the records (a setting's link). This object must keep its reference.
    std::function<void()> tracked(std::function<void()> callback) const;

private:
    // The records of the subscriptions this object made, made with the first of them.
    struct subscriptions;
    // An event registered beyond 100 and 101 (the optimisers register three).
    struct registered_event {
        int id;
        std::unique_ptr<signal_t> signal;
    };

    static bool has_own_reaction(int id) { return id == state_changed_event || id == value_changed_event; }
    static std::size_t own_index(int id) { return static_cast<std::size_t>(id - state_changed_event); }
    void react(int id);
    void silence_own_reactions();
    std::uint64_t store_connection(std::uint64_t owner, scoped_connection_t connection);
    // Keeps `self` unless a live reference is kept already; whether it did.
    bool keep_reference(const std::weak_ptr<event_dispatcher_i>& self);
    // The reference handed in by track_as while this object lives, else null.
    const std::weak_ptr<event_dispatcher_i>* tracking_self() const;
    // The reference for a subscription that tracks this object; null, which debug builds refuse,
    // when there is none.
    const std::weak_ptr<event_dispatcher_i>* subscriber_self() const;
    // The signal of a known event, or null for an unknown one.
    signal_t* find_signal(int id);
    // The signal of a known event; throws for an unknown one.
    signal_t& signal_of(int id);

    // Declared in this order so that the subscriptions die before the signals. A model holds
    // hundreds of thousands of parameters that register nothing and subscribe to nothing, so what
    // they do not use costs them a pointer or an empty vector.
    std::array<signal_t, 2> m_own_signals;
    std::vector<registered_event> m_registered;
    std::unique_ptr<subscriptions> m_subscriptions;
    // Whether each own reaction is still subscribed.
    std::array<bool, 2> m_reacts{true, true};
};

}  // namespace ulvane::core::entities
