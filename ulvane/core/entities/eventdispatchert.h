#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "ulvane/core/entities/event_dispatcher_interface_t.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core {

// The event part of every handle: a shared pointer to an implementation I (which derives
// event_dispatcher_i) and the dispatcher operations forwarded to it. Copies share the
// implementation; `clone` deep-copies it. On an empty handle the event operations and `getp`
// raise the empty-implementation error naming the operation and this header's line. The
// subscriptions made through bind_to and the bind_to_* operations hand the implementation its weak
// reference first, so that they and those it makes later track it (event_dispatcher_i).
//
// The member definitions below are not inline: each handle type instantiates them once
// (explicit instantiation in its .cpp, `extern template` in its header).
template <class I, template <class> class Ptr>
class event_dispatcher_t : public event_dispatcher_interface_t {
public:
    using implementation_type = I;

    event_dispatcher_t() = default;
    // Takes over a new implementation; no wiring is done at this level.
    explicit event_dispatcher_t(std::unique_ptr<I> impl) : m_impl(std::move(impl)) {}
    explicit event_dispatcher_t(I* impl) : m_impl(impl) {}
    event_dispatcher_t(const event_dispatcher_t&) = default;
    event_dispatcher_t(event_dispatcher_t&&) noexcept = default;
    event_dispatcher_t& operator=(const event_dispatcher_t&) = default;
    event_dispatcher_t& operator=(event_dispatcher_t&&) noexcept = default;
    ~event_dispatcher_t() override = default;

    void dispatch(int id) const override;
    void dispatch_state_changed() const override;
    void dispatch_value_changed() const override;
    void register_event_type(int id, std::function<void()> callback) const override;
    void register_event_type(int id) const override;
    [[nodiscard]] scoped_connection_t bind(int id, std::function<void()> callback) const override;
    [[nodiscard]] scoped_connection_t bind_forwarder(int id, std::weak_ptr<entities::event_dispatcher_i> subscriber,
                                                     int as) const override;
    std::uint64_t bind_to(const event_dispatcher_interface_t& other, int id,
                          std::function<void()> callback) const override;
    std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& other,
                                        std::function<void()> callback) const override;
    std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& other) const override;
    std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& other,
                                        std::function<void()> callback) const override;
    std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& other) const override;
    void unbind_all(int id) const override;
    void remove_disconnected() const override;
    void disconnect(std::uint64_t key) const override;
    void disconnect_all() const override;
    void disconnect_from(std::uint64_t owner) const override;
    // The address of the implementation: the entity's identity.
    std::uint64_t get_hash_int() const override;
    // A new bare handle holding a copy of the implementation (empty for an empty handle).
    event_dispatcher_t* clone() const override;

    I* getp();
    const I* getp() const;

    bool empty() const { return !m_impl; }
    // The shared implementation pointer, as handle records write it.
    const Ptr<I>& get_shared() const { return m_impl; }
    // Replaces the implementation without wiring or notifying anything (handle loads).
    void set_shared(Ptr<I> impl) { m_impl = std::move(impl); }

protected:
    Ptr<I> m_impl;
};

// The check stands at each operation so that the error carries that operation's line.
#define ULVANE_REQUIRE_IMPLEMENTATION(operation) \
    if (!m_impl) ::ulvane::core::throw_object_impl_exc(__FILE__, operation, __LINE__)

template <class I, template <class> class Ptr>
I* event_dispatcher_t<I, Ptr>::getp() {
    ULVANE_REQUIRE_IMPLEMENTATION("getp");
    return m_impl.get();
}

template <class I, template <class> class Ptr>
const I* event_dispatcher_t<I, Ptr>::getp() const {
    ULVANE_REQUIRE_IMPLEMENTATION("getp");
    return m_impl.get();
}

template <class I, template <class> class Ptr>
std::uint64_t event_dispatcher_t<I, Ptr>::get_hash_int() const {
    ULVANE_REQUIRE_IMPLEMENTATION("get_hash_int");
    return m_impl->identity();
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::register_event_type(int id) const {
    ULVANE_REQUIRE_IMPLEMENTATION("register_event_type");
    m_impl->register_event_type(id);
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::register_event_type(int id, std::function<void()> callback) const {
    ULVANE_REQUIRE_IMPLEMENTATION("register_event_type");
    m_impl->register_event_type(id, std::move(callback));
}

template <class I, template <class> class Ptr>
scoped_connection_t event_dispatcher_t<I, Ptr>::bind(int id, std::function<void()> callback) const {
    ULVANE_REQUIRE_IMPLEMENTATION("bind");
    return m_impl->bind(id, std::move(callback));
}

template <class I, template <class> class Ptr>
scoped_connection_t event_dispatcher_t<I, Ptr>::bind_forwarder(int id,
                                                               std::weak_ptr<entities::event_dispatcher_i> subscriber,
                                                               int as) const {
    ULVANE_REQUIRE_IMPLEMENTATION("bind_forwarder");
    return m_impl->bind_forwarder(id, std::move(subscriber), as);
}

template <class I, template <class> class Ptr>
std::uint64_t event_dispatcher_t<I, Ptr>::bind_to(const event_dispatcher_interface_t& other, int id,
                                                  std::function<void()> callback) const {
    ULVANE_REQUIRE_IMPLEMENTATION("bind_to");
    m_impl->track_as(m_impl);
    return m_impl->bind_to(other, id, std::move(callback));
}

template <class I, template <class> class Ptr>
std::uint64_t event_dispatcher_t<I, Ptr>::bind_to_state_changed(const event_dispatcher_interface_t& other,
                                                                std::function<void()> callback) const {
    ULVANE_REQUIRE_IMPLEMENTATION("bind_to_state_changed");
    m_impl->track_as(m_impl);
    return m_impl->bind_to_state_changed(other, std::move(callback));
}

template <class I, template <class> class Ptr>
std::uint64_t event_dispatcher_t<I, Ptr>::bind_to_state_changed(const event_dispatcher_interface_t& other) const {
    ULVANE_REQUIRE_IMPLEMENTATION("bind_to_state_changed");
    m_impl->track_as(m_impl);
    return m_impl->bind_to_state_changed(other);
}

template <class I, template <class> class Ptr>
std::uint64_t event_dispatcher_t<I, Ptr>::bind_to_value_changed(const event_dispatcher_interface_t& other,
                                                                std::function<void()> callback) const {
    ULVANE_REQUIRE_IMPLEMENTATION("bind_to_value_changed");
    m_impl->track_as(m_impl);
    return m_impl->bind_to_value_changed(other, std::move(callback));
}

template <class I, template <class> class Ptr>
std::uint64_t event_dispatcher_t<I, Ptr>::bind_to_value_changed(const event_dispatcher_interface_t& other) const {
    ULVANE_REQUIRE_IMPLEMENTATION("bind_to_value_changed");
    m_impl->track_as(m_impl);
    return m_impl->bind_to_value_changed(other);
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::unbind_all(int id) const {
    ULVANE_REQUIRE_IMPLEMENTATION("unbind_all");
    m_impl->unbind_all(id);
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::remove_disconnected() const {
    ULVANE_REQUIRE_IMPLEMENTATION("remove_disconnected");
    m_impl->remove_disconnected();
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::disconnect(std::uint64_t key) const {
    ULVANE_REQUIRE_IMPLEMENTATION("disconnect");
    m_impl->disconnect(key);
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::disconnect_from(std::uint64_t owner) const {
    ULVANE_REQUIRE_IMPLEMENTATION("disconnect_from");
    m_impl->disconnect_from(owner);
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::disconnect_all() const {
    ULVANE_REQUIRE_IMPLEMENTATION("disconnect_all");
    m_impl->disconnect_all();
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::dispatch(int id) const {
    ULVANE_REQUIRE_IMPLEMENTATION("dispatch");
    m_impl->dispatch(id);
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::dispatch_state_changed() const {
    ULVANE_REQUIRE_IMPLEMENTATION("dispatch_state_changed");
    m_impl->dispatch(state_changed_event);
}

template <class I, template <class> class Ptr>
void event_dispatcher_t<I, Ptr>::dispatch_value_changed() const {
    ULVANE_REQUIRE_IMPLEMENTATION("dispatch_value_changed");
    m_impl->dispatch(value_changed_event);
}

#undef ULVANE_REQUIRE_IMPLEMENTATION

template <class I, template <class> class Ptr>
event_dispatcher_t<I, Ptr>* event_dispatcher_t<I, Ptr>::clone() const {
    if (!m_impl) return new event_dispatcher_t;
    return new event_dispatcher_t(std::unique_ptr<I>(m_impl->clone()));
}

}  // namespace ulvane::core
