#include "ulvane/core/entities/signal_t.h"

#include <vector>

namespace ulvane::core::entities {

namespace {

// Destroys a callback only after the slot has let go of it: what the callback holds may
// disconnect or connect other slots of the same signal as it goes.
void release_callback(signal_slot& slot) noexcept {
    std::function<void()> released;
    released.swap(slot.callback);
}

// An emission's hold on the slot it calls, which counts as running meanwhile.
class running_call {
public:
    explicit running_call(signal_slot& slot) : m_slot(slot) {
        ++m_slot.holders;
        ++m_slot.running;
    }
    running_call(const running_call&) = delete;
    running_call& operator=(const running_call&) = delete;
    ~running_call() {
        if (--m_slot.running == 0 && !m_slot.signal) release_callback(m_slot);
        let_go(&m_slot);
    }

private:
    signal_slot& m_slot;
};

}  // namespace

void let_go(signal_slot* slot) noexcept {
    if (--slot->holders == 0) delete slot;
}

// The list's hold keeps each slot alive while the walk reads its link, even when a released
// callback drops the connection of a later one.
signal_t::~signal_t() {
    for (emission* e = m_innermost; e; e = e->m_outer) e->m_signal = nullptr;
    signal_slot* slot = std::exchange(m_first, nullptr);
    m_last = nullptr;
    for (signal_slot* s = slot; s; s = s->next) s->signal = nullptr;
    while (slot) {
        signal_slot* next = slot->next;
        if (slot->running == 0) release_callback(*slot);
        let_go(slot);
        slot = next;
    }
}

scoped_connection_t signal_t::connect(std::function<void()> callback) {
    auto* slot = new signal_slot(std::move(callback), this);
    (m_last ? m_last->next : m_first) = slot;
    m_last = slot;
    ++m_size;
    return scoped_connection_t(slot);
}

// The slots are held first: disconnecting one may release a callback that disconnects others.
void signal_t::disconnect_all_slots() {
    std::vector<signal_slot*> slots;
    slots.reserve(m_size);
    for (signal_slot* slot = m_first; slot; slot = slot->next) {
        ++slot->holders;
        slots.push_back(slot);
    }
    for (signal_slot* slot : slots) disconnect(*slot);
    for (signal_slot* slot : slots) let_go(slot);
}

// The caller holds the slot, so it outlives its leaving the list.
void signal_t::disconnect(signal_slot& slot) noexcept {
    signal_t* signal = std::exchange(slot.signal, nullptr);
    if (!signal) return;
    ++signal->m_disconnected;
    signal->drop_disconnected_if_idle();
    if (slot.running == 0) release_callback(slot);
}

// Unlinks the disconnected slots first and lets go of them after, with the list whole again.
void signal_t::drop_disconnected_if_idle() noexcept {
    if (m_innermost || 2 * m_disconnected < m_size) return;
    signal_slot* dropped = nullptr;
    signal_slot** link = &m_first;
    m_last = nullptr;
    while (signal_slot* slot = *link) {
        if (slot->signal) {
            m_last = slot;
            link = &slot->next;
            continue;
        }
        *link = slot->next;
        slot->next = std::exchange(dropped, slot);
    }
    m_size -= m_disconnected;
    m_disconnected = 0;
    while (dropped) let_go(std::exchange(dropped, dropped->next));
}

signal_t::emission::emission(signal_t& signal)
    : m_signal(&signal), m_outer(signal.m_innermost), m_count(signal.m_size) {
    signal.m_innermost = this;
}

signal_t::emission::~emission() {
    if (!m_signal) return;
    m_signal->m_innermost = m_outer;
    m_signal->drop_disconnected_if_idle();
}

// No slot leaves the list while an emission runs, so the first m_count are those it began with;
// the link to the next is read only while the signal stands.
void signal_t::emission::call_slots() {
    signal_slot* slot = m_signal ? m_signal->m_first : nullptr;
    for (std::uint32_t i = 0; slot && i < m_count; ++i) {
        const running_call running(*slot);
        if (slot->signal) slot->callback();
        slot = m_signal ? slot->next : nullptr;
    }
}

}  // namespace ulvane::core::entities
