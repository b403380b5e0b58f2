#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ulvane/core/entities/scoped_connection_t.h"

namespace ulvane::core {

namespace entities {
class event_dispatcher_i;
}  // namespace entities

// Event ids of the whole system.
inline constexpr int state_changed_event = 100;
inline constexpr int value_changed_event = 101;

// The dispatcher view of a handle. Handles are pointer-like: the operations change the
// shared implementation, not the handle, so they are const.
class event_dispatcher_interface_t {
public:
    virtual void dispatch(int id) const = 0;
    virtual void dispatch_state_changed() const = 0;
    virtual void dispatch_value_changed() const = 0;
    virtual void register_event_type(int id, std::function<void()> callback) const = 0;
    virtual void register_event_type(int id) const = 0;
    [[nodiscard]] virtual scoped_connection_t bind(int id, std::function<void()> callback) const = 0;
    // Connects to event `id` a forwarder that dispatches event `as` on the subscriber while it lives.
    [[nodiscard]] virtual scoped_connection_t bind_forwarder(int id,
                                                             std::weak_ptr<entities::event_dispatcher_i> subscriber,
                                                             int as) const = 0;
    virtual std::uint64_t bind_to(const event_dispatcher_interface_t& other, int id,
                                  std::function<void()> callback) const = 0;
    virtual std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& other,
                                                std::function<void()> callback) const = 0;
    virtual std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& other) const = 0;
    virtual std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& other,
                                                std::function<void()> callback) const = 0;
    virtual std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& other) const = 0;
    virtual void unbind_all(int id) const = 0;
    virtual void remove_disconnected() const = 0;
    virtual void disconnect(std::uint64_t key) const = 0;
    virtual void disconnect_all() const = 0;
    virtual void disconnect_from(std::uint64_t owner) const = 0;
    virtual std::uint64_t get_hash_int() const = 0;
    virtual event_dispatcher_interface_t* clone() const = 0;
    virtual ~event_dispatcher_interface_t() = default;
};

}  // namespace ulvane::core
