#pragma once

#include <utility>

namespace ulvane::core {

namespace entities {
class signal_t;
struct signal_slot;
}  // namespace entities

// A subscription made by `bind`, owned by the caller: destroying it, assigning over it or calling
// disconnect detaches its callback at once. It stops being connected when it is disconnected or
// when the signal it was made on is destroyed. Movable, not copyable. Detaching releases the
// callback, which may own this connection: nothing of the connection is touched after that.
class scoped_connection_t {
public:
    scoped_connection_t() = default;
    scoped_connection_t(scoped_connection_t&& other) noexcept : m_slot(std::exchange(other.m_slot, nullptr)) {}
    scoped_connection_t& operator=(scoped_connection_t&& other) noexcept;
    scoped_connection_t(const scoped_connection_t&) = delete;
    scoped_connection_t& operator=(const scoped_connection_t&) = delete;
    ~scoped_connection_t() { disconnect(); }

    bool connected() const;
    void disconnect() noexcept;

private:
    friend class entities::signal_t;
    // Takes over one hold on the slot.
    explicit scoped_connection_t(entities::signal_slot* slot) : m_slot(slot) {}

    entities::signal_slot* m_slot = nullptr;
};

}  // namespace ulvane::core
