#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "ulvane/core/entities/scoped_connection_t.h"

namespace ulvane::core::entities {

class event_dispatcher_i;

// The slot list of one event: callbacks called in the order they were connected. A model holds
// one for each event of each of its members, hundreds of thousands of them, so a signal is a few
// words and a slot one small allocation, linked to the next. Most slots are forwarders, two for
// each member of a model, which re-dispatch the event on a subscriber: such a slot holds the
// subscriber and the event and no callback, so that it takes one allocation no bigger than a
// callback's slot.
//
// A disconnected callback, or a forwarder's hold on its subscriber, is released at once (after it
// returns, if it is running); its slot leaves the list when no emission is running and at least
// half the slots are disconnected, so that dropping many subscriptions costs a constant each.
//
// Threads: connections to one signal may be made, dropped and emitted through on different
// threads at once. Each list is guarded by one mutex of a fixed table, picked by the signal's
// address, so a signal carries no mutex of its own; no callback runs and none is destroyed under
// the guard. A connection dropped while another thread emits is either called once more, by a
// call that began before the drop returned, or not at all; the thread that dropped it never calls
// it again, and its callback is released when its last call returns. No signal may be destroyed
// while another thread emits it, so whoever emits holds what owns it: a handle of its entity, or,
// in a forwarder re-emitting a peer's event on its subscriber, the lock it takes on the subscriber
// (event_dispatcher_i).
class signal_t {
public:
    class emission;

    signal_t() = default;
    signal_t(const signal_t&) = delete;
    signal_t& operator=(const signal_t&) = delete;
    // Disconnects every slot; an emission running at the time calls no further slot.
    ~signal_t();

    // Connects the callback at the back of the slot list.
    [[nodiscard]] scoped_connection_t connect(std::function<void()> callback);
    // Connects at the back a forwarder: a slot that locks the subscriber, dispatches event `as` on
    // it and lets go of it once that returns, and does nothing once the subscriber is gone.
    [[nodiscard]] scoped_connection_t connect_forwarder(std::weak_ptr<event_dispatcher_i> subscriber, int as);
    void disconnect_all_slots();

    // How many times, on any thread, slots were disconnected other than through their own
    // connection: by the destruction of their signal or by disconnect_all_slots. It grows after
    // the slots it counts are disconnected and before their callbacks are released, so a reader
    // that sees a count also sees those slots disconnected.
    static std::uint64_t slot_deaths() noexcept;

private:
    friend class ulvane::core::scoped_connection_t;
    class disconnection;

    // For connections, which hold the slot until then: disconnects it, then lets go of that hold.
    static void drop(signal_slot* slot) noexcept;
    static bool connected(const signal_slot& slot) noexcept;
    // Links a new slot at the back of the list and hands over the connection's hold on it.
    scoped_connection_t link(signal_slot* slot);
    // Under the guard: unlinks the disconnected slots if no emission runs and enough of them have
    // gathered; returns them, linked, for the caller to let go of once the guard is released.
    signal_slot* unlink_disconnected_if_idle() noexcept;
    signal_slot* first() const noexcept;

    // The slots form a ring: the last links to the first, so a signal keeps one end only.
    signal_slot* m_last = nullptr;
    // The emissions of this signal running now, on any thread, linked both ways.
    emission* m_emissions = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_disconnected = 0;
};

// One emission of a signal. It calls the slots connected when it began, in order, skipping any
// disconnected since; what runs between its start and call_slots (the owner's own reaction) does
// not change which slots it calls. An exception from a slot stops it and propagates.
class signal_t::emission {
public:
    explicit emission(signal_t& signal);
    emission(const emission&) = delete;
    emission& operator=(const emission&) = delete;
    ~emission();

    void call_slots();

private:
    friend class signal_t;

    std::mutex& m_guard;
    // Null once the signal is destroyed.
    signal_t* m_signal;
    emission* m_previous = nullptr;
    emission* m_next = nullptr;
    signal_slot* m_first = nullptr;
    std::uint32_t m_count = 0;
};

}  // namespace ulvane::core::entities
