#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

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

}  // namespace ulvane::scattering::layer
