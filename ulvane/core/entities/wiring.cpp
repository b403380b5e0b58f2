#include "ulvane/core/entities/wiring.h"

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::entities {

void subscribe_to_member(event_dispatcher_i& owner, const event_dispatcher_interface_t& peer) {
    if (owner.is_connected_to(peer.get_hash_int())) return;
    owner.bind_to_state_changed(peer);
    owner.bind_to_value_changed(peer);
}

void subscribe_to_member(const std::weak_ptr<event_dispatcher_i>& owner, const event_dispatcher_interface_t& peer) {
    const std::shared_ptr<event_dispatcher_i> locked = owner.lock();
    if (!locked) return;
    locked->track_as(owner);
    subscribe_to_member(*locked, peer);
}

void subscribe_to_setting(const std::weak_ptr<event_dispatcher_i>& owner, const event_dispatcher_interface_t& setting) {
    const std::shared_ptr<event_dispatcher_i> locked = owner.lock();
    if (!locked) return;
    // Handed first: an owner that subscribes to its settings once it is tracked (on_tracked) has
    // then done so, and the check below finds that subscription.
    locked->track_as(owner);
    if (locked->is_connected_to(setting.get_hash_int())) return;
    locked->forward_from(setting, value_changed_event, state_changed_event);
}

void throw_dependency_dispatcher_is_null() { throw_ulvane_exc("Dependency dispatcher is null"); }

}  // namespace ulvane::core::entities
