#include "ulvane/core/entities/scoped_connection_t.h"

#include "ulvane/core/entities/signal_t.h"

namespace ulvane::core {

// The subscription taken over is in place before the previous one is detached.
scoped_connection_t& scoped_connection_t::operator=(scoped_connection_t&& other) noexcept {
    const scoped_connection_t previous(std::exchange(m_slot, std::exchange(other.m_slot, nullptr)));
    return *this;
}

bool scoped_connection_t::connected() const { return m_slot && entities::signal_t::connected(*m_slot); }

void scoped_connection_t::disconnect() noexcept {
    if (entities::signal_slot* slot = std::exchange(m_slot, nullptr)) entities::signal_t::drop(slot);
}

}  // namespace ulvane::core
