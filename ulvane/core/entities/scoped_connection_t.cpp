#include "ulvane/core/entities/scoped_connection_t.h"

#include "ulvane/core/entities/signal_t.h"

namespace ulvane::core {

scoped_connection_t& scoped_connection_t::operator=(scoped_connection_t&& other) noexcept {
    if (this != &other) {
        disconnect();
        m_slot = std::exchange(other.m_slot, nullptr);
    }
    return *this;
}

bool scoped_connection_t::connected() const { return m_slot && m_slot->signal; }

void scoped_connection_t::disconnect() noexcept {
    if (!m_slot) return;
    entities::signal_t::disconnect(*m_slot);
    entities::let_go(std::exchange(m_slot, nullptr));
}

}  // namespace ulvane::core
