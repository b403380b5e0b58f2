#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/entities/wiring.h"

// The subscriptions of a container entity to the members of its lists. A container holds one
// subscription per member identity, however often the member occurs in it, so a subscription is
// dropped only when the last occurrence of that identity has left.
namespace ulvane::core::entities {

template <class H>
void subscribe_to(event_dispatcher_i& owner, const H& member) {
    if (!member.empty()) subscribe_to_member(owner, member);
}

// Whether any handle of `members` holds the implementation with this identity.
template <class Range>
bool holds_identity(const Range& members, std::uint64_t identity) {
    return std::any_of(std::begin(members), std::end(members),
                       [identity](const auto& member) { return !member.empty() && member.get_hash_int() == identity; });
}

// The list edits of a container. Each follows what enters, hands the identity of what
// leaves to `release` (which stops following it unless the container still holds it) and
// announces 100 on the container; the callers check the index first. `release` is the container's
// own: it knows which of its lists may still hold the member.
template <class H>
void insert_member(event_dispatcher_i& owner, std::vector<H>& list, std::uint64_t index, H member) {
    const auto position = list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(member));
    subscribe_to(owner, *position);
    owner.dispatch_state_changed();
}

template <class H, class Owner>
void replace_member(Owner& owner, H& slot, H member, void (Owner::*release)(std::uint64_t)) {
    const H old = std::exchange(slot, std::move(member));
    if (!old.empty()) (owner.*release)(old.get_hash_int());
    subscribe_to(owner, slot);
    owner.dispatch_state_changed();
}

template <class H, class Owner>
void remove_member(Owner& owner, std::vector<H>& list, std::uint64_t index, void (Owner::*release)(std::uint64_t)) {
    const H old = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    if (!old.empty()) (owner.*release)(old.get_hash_int());
    owner.dispatch_state_changed();
}

// Empties the list and stops following every member it held.
template <class H>
void clear_members(event_dispatcher_i& owner, std::vector<H>& list) {
    for (const H& member : list)
        if (!member.empty()) owner.disconnect_from(member.get_hash_int());
    list.clear();
    owner.dispatch_state_changed();
}

}  // namespace ulvane::core::entities
