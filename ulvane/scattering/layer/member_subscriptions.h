#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/entities/wiring.h"

// The subscriptions of a sample container to its members. A container holds one subscription per
// member identity, however often the member occurs in it, so a subscription is dropped only when
// the last occurrence of that identity has left.
namespace ulvane::scattering::layer {

template <class H>
void subscribe_to(core::entities::event_dispatcher_i& owner, const H& member) {
    if (!member.empty()) core::entities::subscribe_to_member(owner, member);
}

// Whether any handle of `members` holds the implementation with this identity.
template <class Range>
bool holds_identity(const Range& members, std::uint64_t identity) {
    return std::any_of(std::begin(members), std::end(members),
                       [identity](const auto& member) { return !member.empty() && member.get_hash_int() == identity; });
}

// The list edits of a sample container. Each follows what enters, hands the identity of what
// leaves to `release` (which stops following it unless the container still holds it) and
// announces 100 on the container; the callers check the index first.
template <class H>
void insert_member(core::entities::event_dispatcher_i& owner, std::vector<H>& list, std::uint64_t index, H member) {
    const auto position = list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(member));
    subscribe_to(owner, *position);
    owner.dispatch_state_changed();
}

template <class H, class Release>
void replace_member(core::entities::event_dispatcher_i& owner, H& slot, H member, Release release) {
    const H old = std::exchange(slot, std::move(member));
    if (!old.empty()) release(old.get_hash_int());
    subscribe_to(owner, slot);
    owner.dispatch_state_changed();
}

template <class H, class Release>
void remove_member(core::entities::event_dispatcher_i& owner, std::vector<H>& list, std::uint64_t index,
                   Release release) {
    const H old = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    if (!old.empty()) release(old.get_hash_int());
    owner.dispatch_state_changed();
}

// Empties the list and stops following every member it held.
template <class H>
void clear_members(core::entities::event_dispatcher_i& owner, std::vector<H>& list) {
    for (const H& member : list)
        if (!member.empty()) owner.disconnect_from(member.get_hash_int());
    list.clear();
    owner.dispatch_state_changed();
}

}  // namespace ulvane::scattering::layer
