#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "ulvane/core/entities/event_dispatcher_interface_t.h"
#include "ulvane/core/entities/open_table.h"

namespace ulvane::core::entities {

// A subscription this object made: the identity of the entity whose signal it is
// attached to, and the connection (erasing the record disconnects it).
struct connection_record {
    std::uint64_t owner;
    boost::signals2::scoped_connection connection;
};

// Draws a connection key from this thread's engine, seeded once from a random device.
std::uint64_t random_connection_id();

// The registry of an implementation object's integer events and of the subscriptions it
// has made. First base of every implementation class, so its address is the entity's
// identity. Used by one thread at a time; each signal guards its own slot list.
//
// Events 100 and 101 are known from the start, but their signals are made only when something
// binds to them, and the object's own reactions to them are no slots: a model makes hundreds of
// thousands of parameters, most of which nobody but their parent ever hears. An own reaction
// still runs before every slot, is silenced by unbind_all of its event, by disconnect_all and
// by disconnect_from(identity()), and counts as a subscription to the object itself.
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

    void register_event_type(int id);
    void register_event_type(int id, std::function<void()> callback);
    boost::signals2::scoped_connection bind(int id, std::function<void()> callback);
    std::uint64_t bind_to(const event_dispatcher_interface_t& other, int id, std::function<void()> callback);
    std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& other, std::function<void()> callback);
    std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& other);
    std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& other, std::function<void()> callback);
    std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& other);
    void unbind_all(int id);
    void remove_disconnected();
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

private:
    class signal_t;
    class own_reaction_first;

    // An event with an own reaction: its signal once something has bound to it, and whether the
    // reaction is still subscribed.
    struct own_event {
        std::unique_ptr<signal_t> signal;
        bool reacts = true;
    };

    // A record as stored, with its key; owner 0 marks a vacant slot (identities are addresses).
    struct connection_entry {
        std::uint64_t key = 0;
        connection_record record{0, {}};
        bool vacant() const { return record.owner == 0; }
    };
    struct owner_of_entry {
        std::uint64_t operator()(const connection_entry& entry) const { return entry.record.owner; }
    };
    // A key in use and the identity its record is attached to.
    struct key_entry {
        std::uint64_t key = 0;
        std::uint64_t owner = 0;
        bool vacant() const { return owner == 0; }
    };
    struct key_of_entry {
        std::uint64_t operator()(const key_entry& entry) const { return entry.key; }
    };

    static bool has_own_reaction(int id) { return id == state_changed_event || id == value_changed_event; }
    own_event& own(int id) { return m_own[static_cast<std::size_t>(id - state_changed_event)]; }
    void react(int id);
    void silence_own_reactions();
    std::uint64_t store_connection(std::uint64_t owner, boost::signals2::scoped_connection connection);
    signal_t& signal_of(int id);
    // The signal of a known event, or null while nothing has bound to it; throws for an unknown one.
    signal_t* made_signal_of(int id);
    std::size_t position_of(std::uint64_t owner, std::uint64_t key) const;
    // Forgets the key first, so that the tables agree while the record's connection closes.
    void erase_connection(std::size_t position);

    // Declared in this order so that the subscriptions die before the signals.
    std::array<own_event, 2> m_own;
    std::map<int, std::unique_ptr<signal_t>> m_signals;
    // The records by the identity they are attached to, since the operations that a model with
    // many members repeats (is it subscribed to this member, drop its subscriptions to that one)
    // ask by identity; the keys apart, for the look-ups by key and the uniqueness of a new one.
    open_table<connection_entry, owner_of_entry> m_connections;
    open_table<key_entry, key_of_entry> m_keys;
};

}  // namespace ulvane::core::entities
