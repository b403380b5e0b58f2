#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "ulvane/core/entities/scoped_connection_t.h"

namespace ulvane::core::entities {

// One callback of a signal's slot list, a link of that list. Its holders are the list, the
// subscriber's connection and an emission calling it; the last one to let go deletes it.
struct signal_slot {
    signal_slot(std::function<void()> f, signal_t* owner) : callback(std::move(f)), signal(owner) {}

    std::function<void()> callback;
    // The signal holding it while it is connected; null once disconnected or the signal is gone.
    signal_t* signal;
    signal_slot* next = nullptr;
    std::uint32_t holders = 2;
    // Emissions inside the callback now: a slot disconnected from within its own callback keeps
    // the callback until it returns.
    std::uint32_t running = 0;
};

// Drops one hold on the slot; deletes it with the last.
void let_go(signal_slot* slot) noexcept;

// The slot list of one event: callbacks called in the order they were connected. A model holds
// one for each event of each of its members, hundreds of thousands of them, so a signal is a few
// words and a slot one small allocation, linked to the next. Used by one thread at a time, as
// the dispatcher that owns it is.
//
// A disconnected callback is released at once (after it returns, if it is running); its slot
// leaves the list when no emission is running and at least half the slots are disconnected, so
// that dropping many subscriptions costs a constant each.
class signal_t {
public:
    class emission;

    signal_t() = default;
    signal_t(const signal_t&) = delete;
    signal_t& operator=(const signal_t&) = delete;
    // Disconnects every slot; an emission running at the time calls no further slot.
    ~signal_t();

    // Connects the callback at the back of the slot list.
    scoped_connection_t connect(std::function<void()> callback);
    void disconnect_all_slots();

private:
    friend class ulvane::core::scoped_connection_t;
    static void disconnect(signal_slot& slot) noexcept;
    void drop_disconnected_if_idle() noexcept;

    signal_slot* m_first = nullptr;
    signal_slot* m_last = nullptr;
    // The innermost emission of this signal running now (a slot may emit it again).
    emission* m_innermost = nullptr;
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

    // Null once the signal is destroyed.
    signal_t* m_signal;
    emission* m_outer;
    std::uint32_t m_count;
};

}  // namespace ulvane::core::entities
