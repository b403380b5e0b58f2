#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ulvane/core/entities/deep_copy.h"
#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/entities/wiring.h"
#include "ulvane/core/functor/member_variables.h"

namespace ulvane::core::functor {

// Whether the variables of a T can be visited, and so replaced.
template <class T>
concept reads_variables = requires(T& t, const member_variables::visitor_type& visitor) {
    t.visit_variables(visitor, true);
};

// Whether T is a list of handles whose variables can be visited.
template <class T>
inline constexpr bool list_reads_variables = false;
template <class E>
inline constexpr bool list_reads_variables<std::vector<E>> = reads_variables<E>;
template <class E, std::size_t N>
inline constexpr bool list_reads_variables<std::array<E, N>> = reads_variables<E>;

// Which of the members that a node's copy shares with the node it was copied from (those of
// copy_rule::share in the member list of H) the node owns. A node that its user made or loaded owns
// them all: a replacement of a variable reaches them, as the user meant. A copy (a worker's, an
// integrand's, a clone) owns none of them until a replacing visit would give one of their
// variables another cell; it then takes a deep copy of that member of its own before the visit
// reaches it, so that the replacement never reaches the member's other holders. It does so once:
// later visits replace the copy in place. Bit i stands for the i-th member of the list.
template <class H>
class shared_members {
public:
    shared_members() = default;
    // A copy owns none of the shared members.
    shared_members(const shared_members&) : m_owned(0) {}
    shared_members& operator=(const shared_members&) = delete;

    // After a load: the members read from the archive are the node's own.
    void own_all() { m_owned = ~std::uint64_t{0}; }

    // Before a visit of all variables by `visitor`: each shared member not yet owned that the visit
    // would reach with a replacement becomes a deep copy of its own, to which `self` subscribes in
    // place of the shared one. Whether any did.
    bool own_replaced(H& self, const member_variables::visitor_type& visitor);

private:
    std::uint64_t m_owned = ~std::uint64_t{0};
};

template <class H>
bool shared_members<H>::own_replaced(H& self, const member_variables::visitor_type& visitor) {
    bool taken = false;
    std::size_t index = 0;
    H::members::for_each([&](auto m) {
        using M = decltype(m);
        using T = typename M::value_type;
        const std::uint64_t bit = std::uint64_t{1} << index++;
        // A list of handles that hold no variables (a polyhedron's vertices) no visit replaces.
        static_assert(M::copy != copy_rule::share || !list_reads_variables<T>,
                      "a shared list of handles is not owned member by member");
        if constexpr (M::copy == copy_rule::share && member_detail::entity_handle<T>) {
            T& member = self.*M::pointer;
            if ((m_owned & bit) != 0 || member.empty() || !replaces_variables_of(member, visitor)) return;
            self.disconnect_from(member.get_hash_int());
            member = T(deep_copy, member);
            entities::subscribe_to_member(self, member);
            m_owned |= bit;
            taken = true;
        }
    });
    return taken;
}

}  // namespace ulvane::core::functor
