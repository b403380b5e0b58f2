#pragma once

#include <memory>

#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/entities/event_dispatcher_interface_t.h"

// The subscriptions that carry a change up the object tree: an owner re-emits a member's 100
// and 101 unchanged and a setting's 101 as 100. An owner holds one subscription per peer, so a
// member reached twice does not deliver its events twice. The forwarders of an owner that has been
// handed its weak reference lock it before they re-emit and do nothing once it is gone
// (event_dispatcher_i), so that its last handle may be dropped on one thread while its members
// change on another; the overloads that take the weak reference hand it in.
namespace ulvane::core::entities {

// Subscribes owner to events 100 and 101 of the member peer, each re-dispatched on the owner
// while it lives, unless owner already holds a live subscription to peer. The first form is a
// container's, which already keeps its reference (a fault, in debug builds, if it does not).
void subscribe_to_member(event_dispatcher_i& owner, const event_dispatcher_interface_t& peer);
void subscribe_to_member(const std::weak_ptr<event_dispatcher_i>& owner, const event_dispatcher_interface_t& peer);

// Subscribes owner to event 101 of the setting, re-dispatched on the owner as 100 while the
// owner lives, unless owner already holds a live subscription to the setting.
void subscribe_to_setting(const std::weak_ptr<event_dispatcher_i>& owner, const event_dispatcher_interface_t& setting);

// Raised when a visited member is not an event dispatcher.
[[noreturn]] void throw_dependency_dispatcher_is_null();

}  // namespace ulvane::core::entities
