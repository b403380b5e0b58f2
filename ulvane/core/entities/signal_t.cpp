#include "ulvane/core/entities/signal_t.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "ulvane/core/entities/event_dispatcher_i.h"

namespace ulvane::core::entities {

namespace {

// A slot's state in one word, so that each change of it is one atomic step: whether it is
// connected, how many emissions are calling it now, and how many holders it has (the list and
// the subscriber's connection, and whoever is releasing its callback). Its callback is released
// by the step that leaves it disconnected with no call running, and the slot is deleted by the
// step that leaves it with neither holders nor calls. One bit, set when the slot is made and never
// changed, tells a forwarder from a callback's slot: the latter has no room for a tag of its own.
constexpr std::uint64_t connected_bit = 1;
constexpr std::uint64_t one_call = 2;
constexpr std::uint64_t calls_mask = 0x7FFF'FFFEull;
constexpr std::uint64_t forwarder_bit = std::uint64_t{1} << 31;
constexpr std::uint64_t one_holder = std::uint64_t{1} << 32;

// The guards of every signal's list: a mutex of its own would add 40 bytes to each of the hundreds
// of thousands of signals a model holds, so the signals share these, each on its own cache line.
struct alignas(64) guard_line {
    std::mutex mutex;
};
constexpr std::size_t guard_count = 64;
std::array<guard_line, guard_count> guards;

// A fork takes every guard first, so that the child, which lacks the threads that might hold one
// at that moment (a worker copy being made), finds them all free. A guard is held only briefly and
// never while a slot runs, so the forking thread holds none.
bool guards_follow_forks() {
    const auto lock_all = [] {
        for (guard_line& guard : guards) guard.mutex.lock();
    };
    const auto unlock_all = [] {
        for (guard_line& guard : guards) guard.mutex.unlock();
    };
    return pthread_atfork(lock_all, unlock_all, unlock_all) == 0;
}

// Fibonacci hashing of the address: the two signals of a dispatcher, 24 bytes apart, and those
// of objects allocated one after another fall on different guards.
std::mutex& guard_of(const signal_t* signal) {
    static const bool follow_forks = guards_follow_forks();
    (void)follow_forks;
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(signal));
    return guards[(address * 0x9E3779B97F4A7C15ull) >> 58].mutex;
}
static_assert(guard_count == 64, "the hash keeps the top 6 bits");

std::atomic<std::uint64_t> slot_death_count{0};

// Released: whoever reads the new count sees the slots counted disconnected.
void count_slot_death() noexcept { slot_death_count.fetch_add(1, std::memory_order_release); }

}  // namespace

// A link of a signal's slot list: a callback_slot or a forwarder_slot, as its state tells.
struct signal_slot {
    signal_slot(signal_t* owner, std::uint64_t kind) : signal(owner), state{connected_bit | 2 * one_holder | kind} {}

    // The signal it was made on: read while it is connected, which holds the signal alive, and
    // otherwise only as the key of the guard.
    signal_t* const signal;
    // Written under the guard; the links among the slots an emission calls stay put while it runs.
    signal_slot* next = nullptr;
    std::atomic<std::uint64_t> state;
};

namespace {

struct callback_slot final : signal_slot {
    callback_slot(std::function<void()> f, signal_t* owner) : signal_slot(owner, 0), callback(std::move(f)) {}
    std::function<void()> callback;
};

struct forwarder_slot final : signal_slot {
    forwarder_slot(std::weak_ptr<event_dispatcher_i> to, int event, signal_t* owner)
        : signal_slot(owner, forwarder_bit), subscriber(std::move(to)), as(event) {}
    std::weak_ptr<event_dispatcher_i> subscriber;
    int as;
};
static_assert(sizeof(forwarder_slot) <= sizeof(callback_slot), "a forwarder takes no more room than a callback");

// The kind bit never changes, so any load of the state tells it.
bool forwards(const signal_slot& slot) noexcept { return slot.state.load(std::memory_order_relaxed) & forwarder_bit; }

// The subscriber is held until its dispatch returns, and may then be destroyed on this thread.
void call_slot(signal_slot& slot) {
    if (!forwards(slot)) return static_cast<callback_slot&>(slot).callback();
    const auto& forwarder = static_cast<const forwarder_slot&>(slot);
    if (const std::shared_ptr<event_dispatcher_i> alive = forwarder.subscriber.lock()) alive->dispatch(forwarder.as);
}

// Destroys a callback only after the slot has let go of it: what the callback holds may
// disconnect or connect other slots of the same signal as it goes.
void release_callback(signal_slot& slot) noexcept {
    if (forwards(slot)) {
        std::weak_ptr<event_dispatcher_i> released;
        released.swap(static_cast<forwarder_slot&>(slot).subscriber);
        return;
    }
    std::function<void()> released;
    released.swap(static_cast<callback_slot&>(slot).callback);
}

void let_go_of(signal_slot* slot) noexcept {
    const std::uint64_t was = slot->state.fetch_sub(one_holder, std::memory_order_acq_rel);
    if ((was & ~forwarder_bit) != one_holder) return;
    if (was & forwarder_bit)
        delete static_cast<forwarder_slot*>(slot);
    else
        delete static_cast<callback_slot*>(slot);
}

// Lets go of a chain of slots linked through next.
void let_go_all(signal_slot* first) noexcept {
    while (first) let_go_of(std::exchange(first, first->next));
}

// An emission's call of one slot, if the slot is still connected. Its end releases the callback
// when it is the last call of a slot disconnected meanwhile, holding the slot while it does.
class slot_call {
public:
    explicit slot_call(signal_slot& slot) : m_slot(slot) {
        std::uint64_t state = m_slot.state.load(std::memory_order_relaxed);
        while (state & connected_bit)
            if (m_slot.state.compare_exchange_weak(state, state + one_call, std::memory_order_acquire,
                                                   std::memory_order_relaxed)) {
                m_started = true;
                return;
            }
    }
    slot_call(const slot_call&) = delete;
    slot_call& operator=(const slot_call&) = delete;
    ~slot_call() {
        if (!m_started) return;
        std::uint64_t state = m_slot.state.load(std::memory_order_relaxed);
        bool release = false;
        do release = (state & calls_mask) == one_call && !(state & connected_bit);
        while (!m_slot.state.compare_exchange_weak(state, state - one_call + (release ? one_holder : 0),
                                                   std::memory_order_acq_rel, std::memory_order_relaxed));
        if (!release) return;
        release_callback(m_slot);
        let_go_of(&m_slot);
    }

    bool started() const { return m_started; }

private:
    signal_slot& m_slot;
    bool m_started = false;
};

}  // namespace

std::uint64_t signal_t::slot_deaths() noexcept { return slot_death_count.load(std::memory_order_acquire); }

bool signal_t::connected(const signal_slot& slot) noexcept {
    return slot.state.load(std::memory_order_acquire) & connected_bit;
}

// The slots are disconnected under the guard, so that no connection dropped on another thread
// reaches this signal afterwards; the callbacks of those no call is running are released after,
// in list order, with the list's hold still keeping each slot alive.
signal_t::~signal_t() {
    signal_slot* idle = nullptr;
    signal_slot* others = nullptr;
    bool any_connected = false;
    {
        const std::lock_guard lock(guard_of(this));
        for (emission* e = m_emissions; e; e = e->m_next) e->m_signal = nullptr;
        signal_slot** idle_end = &idle;
        signal_slot** others_end = &others;
        signal_slot* slot = first();
        for (std::uint32_t i = 0; i < m_size; ++i) {
            signal_slot* next = std::exchange(slot->next, nullptr);
            const std::uint64_t was = slot->state.fetch_and(~connected_bit, std::memory_order_acq_rel);
            any_connected = any_connected || (was & connected_bit);
            signal_slot**& end = (was & connected_bit) && !(was & calls_mask) ? idle_end : others_end;
            *end = slot;
            end = &slot->next;
            slot = next;
        }
        m_last = nullptr;
        m_size = 0;
    }
    if (any_connected) count_slot_death();
    for (signal_slot* slot = idle; slot; slot = slot->next) release_callback(*slot);
    let_go_all(idle);
    let_go_all(others);
}

scoped_connection_t signal_t::connect(std::function<void()> callback) {
    return link(new callback_slot(std::move(callback), this));
}

scoped_connection_t signal_t::connect_forwarder(std::weak_ptr<event_dispatcher_i> subscriber, int as) {
    return link(new forwarder_slot(std::move(subscriber), as, this));
}

scoped_connection_t signal_t::link(signal_slot* slot) {
    const std::lock_guard lock(guard_of(this));
    slot->next = m_last ? std::exchange(m_last->next, slot) : slot;
    m_last = slot;
    ++m_size;
    return scoped_connection_t(slot);
}

// One slot's disconnection, made under the guard when it is constructed (connected under the
// guard means the signal stands until the guard is released). Its end lets go of the slots it
// unlinked and releases the callback unless a call is running it, so what must come first (the
// count of a slot death) is done while it stands.
class signal_t::disconnection {
public:
    explicit disconnection(signal_slot& slot) noexcept : m_slot(slot) {
        const std::lock_guard lock(guard_of(slot.signal));
        m_was = slot.state.fetch_and(~connected_bit, std::memory_order_acq_rel);
        if (!disconnected()) return;
        ++slot.signal->m_disconnected;
        m_unlinked = slot.signal->unlink_disconnected_if_idle();
    }
    disconnection(const disconnection&) = delete;
    disconnection& operator=(const disconnection&) = delete;
    ~disconnection() {
        if (!disconnected()) return;
        let_go_all(m_unlinked);
        if (!(m_was & calls_mask)) release_callback(m_slot);
    }

    // Whether this disconnected the slot (it was connected before).
    bool disconnected() const noexcept { return m_was & connected_bit; }

private:
    signal_slot& m_slot;
    std::uint64_t m_was = 0;
    signal_slot* m_unlinked = nullptr;
};

// The slots are held first: disconnecting one may release a callback that disconnects others. Each
// is counted as a slot death before its callback is released, since that callback may look at the
// subscriptions of the rest.
void signal_t::disconnect_all_slots() {
    std::vector<signal_slot*> slots;
    {
        const std::lock_guard lock(guard_of(this));
        slots.reserve(m_size);
        signal_slot* slot = first();
        for (std::uint32_t i = 0; i < m_size; ++i, slot = slot->next) {
            slot->state.fetch_add(one_holder, std::memory_order_relaxed);
            slots.push_back(slot);
        }
    }
    for (signal_slot* slot : slots) {
        if (const disconnection disconnecting(*slot); disconnecting.disconnected()) count_slot_death();
        let_go_of(slot);
    }
}

void signal_t::drop(signal_slot* slot) noexcept {
    { const disconnection disconnecting(*slot); }
    let_go_of(slot);
}

signal_slot* signal_t::unlink_disconnected_if_idle() noexcept {
    if (m_emissions || 2 * std::uint64_t{m_disconnected} < m_size) return nullptr;
    signal_slot* dropped = nullptr;
    signal_slot* kept_first = nullptr;
    signal_slot* kept_last = nullptr;
    signal_slot* slot = first();
    for (std::uint32_t i = 0; i < m_size; ++i) {
        signal_slot* next = slot->next;
        if (slot->state.load(std::memory_order_relaxed) & connected_bit) {
            (kept_last ? kept_last->next : kept_first) = slot;
            kept_last = slot;
        } else {
            slot->next = std::exchange(dropped, slot);
        }
        slot = next;
    }
    if (kept_last) kept_last->next = kept_first;
    m_last = kept_last;
    m_size -= m_disconnected;
    m_disconnected = 0;
    return dropped;
}

signal_slot* signal_t::first() const noexcept { return m_last ? m_last->next : nullptr; }

signal_t::emission::emission(signal_t& signal) : m_guard(guard_of(&signal)), m_signal(&signal) {
    const std::lock_guard lock(m_guard);
    m_first = signal.first();
    m_count = signal.m_size;
    m_next = std::exchange(signal.m_emissions, this);
    if (m_next) m_next->m_previous = this;
}

signal_t::emission::~emission() {
    signal_slot* dropped = nullptr;
    {
        const std::lock_guard lock(m_guard);
        if (!m_signal) return;
        (m_previous ? m_previous->m_next : m_signal->m_emissions) = m_next;
        if (m_next) m_next->m_previous = m_previous;
        dropped = m_signal->unlink_disconnected_if_idle();
    }
    let_go_all(dropped);
}

// No slot leaves the list while an emission runs, so the first m_count are those it began with,
// and the link from each to the next stays put; the link is read before the call, the signal
// checked after it (a slot may destroy the signal).
void signal_t::emission::call_slots() {
    signal_slot* slot = m_first;
    for (std::uint32_t i = 0; i < m_count && m_signal; ++i) {
        signal_slot* next = i + 1 < m_count ? slot->next : nullptr;
        if (const slot_call running(*slot); running.started()) call_slot(*slot);
        slot = next;
    }
}

}  // namespace ulvane::core::entities
