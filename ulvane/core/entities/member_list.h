#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "ulvane/core/entities/deep_copy.h"

// One list of a handler's own members, in record order, drives its copying constructor, its
// child visit, its settings visit and (through serialization/member_records.h) its save and load:
//
//   class my_h : public base_h {
//   public:
//       my_h(const my_h& other) : base_h(other) { core::copy_members(*this, other); }
//       ...
//   private:
//       core::parameter_t m_a;
//       core::setting_t m_b;
//       bool m_flag = false;
//
//   public:
//       using self = my_h;
//       using members = core::member_list<core::member<&self::m_a>, core::member<&self::m_b>,
//                                         core::member<&self::m_flag>>;
//   };
//
//   iterate_children:  core::visit_member_entities(*this, visitor, depth);
//   visit_settings:    base_h::visit_settings(visitor, depth); core::visit_member_settings(*this, visitor, depth);
//   save:              sz::save_base_part<base_h>(ar, *this); sz::save_members(ar, *this);
//
// (entities/member_handler.h writes those three as defaults of a handler base.)
//
// `members` is public and follows the data members it names (a base's member may be named to keep
// its place in the record; copying a plain value twice is harmless). Defaults by the member's type:
// copy deep where the type has a deep_copy constructor (parameters, functors, entity handles),
// otherwise share (settings and plain values are copied as they are); visit always for entity
// handles (the child visit) and settings (the settings visit), never for plain values. A
// std::vector of entity handles is one member too: copied and visited as its handles are, in list
// order, and written as a counted list; a std::array of them likewise, written as its records in
// order with no count. `copy_rule::none` leaves a member as the copy's own
// constructor made it (run state that a copy starts afresh). The base part, version checks,
// conditional members and re-wiring stay written by hand around the calls.
namespace ulvane::core {

class setting_t;

enum class copy_rule { share, deep, none };
enum class visit_rule { none, always, if_set };  // if_set: only while the member has an implementation

namespace member_detail {

template <class P>
struct pointer_of;
template <class C, class T>
struct pointer_of<T C::*> {
    using type = T;
};

template <class T>
concept entity_handle = requires {
    typename T::entity_interface_type;
};

template <class T>
inline constexpr bool is_handle_list = false;
template <entity_handle H>
inline constexpr bool is_handle_list<std::vector<H>> = true;
template <entity_handle H, std::size_t N>
inline constexpr bool is_handle_list<std::array<H, N>> = true;

// What the child visit goes into: a handle or a list (or array) of them.
template <class T>
concept entity_member = entity_handle<T> || is_handle_list<T>;

template <class T>
inline constexpr bool is_setting = std::is_same_v<T, setting_t>;

template <class T>
inline constexpr bool deep_copyable = std::is_constructible_v<T, deep_copy_t, const T&>;
template <class H>
inline constexpr bool deep_copyable<std::vector<H>> = deep_copyable<H>;
template <class H, std::size_t N>
inline constexpr bool deep_copyable<std::array<H, N>> = deep_copyable<H>;

template <class T>
inline constexpr copy_rule default_copy = deep_copyable<T> ? copy_rule::deep : copy_rule::share;

template <class T>
inline constexpr visit_rule default_visit = entity_member<T> || is_setting<T> ? visit_rule::always : visit_rule::none;

}  // namespace member_detail

template <auto MemberPtr,
          copy_rule Copy = member_detail::default_copy<typename member_detail::pointer_of<decltype(MemberPtr)>::type>,
          visit_rule Visit =
              member_detail::default_visit<typename member_detail::pointer_of<decltype(MemberPtr)>::type>>
struct member {
    using value_type = typename member_detail::pointer_of<decltype(MemberPtr)>::type;
    static constexpr auto pointer = MemberPtr;
    static constexpr copy_rule copy = Copy;
    static constexpr visit_rule visit = Visit;

    static_assert(Copy != copy_rule::deep || member_detail::deep_copyable<value_type>,
                  "a deep-copied member needs a deep_copy constructor");
    static_assert(Visit == visit_rule::none || member_detail::entity_member<value_type> ||
                      member_detail::is_setting<value_type>,
                  "only entity handles, their lists and settings are visited");
    static_assert(Visit != visit_rule::if_set || !member_detail::is_handle_list<value_type>,
                  "a list of handles is visited always");
};

// A member whose copy shares, whatever its type's default (a parameter shared, expressions included).
template <auto MemberPtr>
using shared_member = member<MemberPtr, copy_rule::share>;

// A member copied by a function of its own where its type's copy is not the one wanted (a vertex,
// whose copy follows the parameter copy rule, shared by `share_vertex`).
template <auto MemberPtr, auto Copy,
          visit_rule Visit =
              member_detail::default_visit<typename member_detail::pointer_of<decltype(MemberPtr)>::type>>
struct member_copied_by : member<MemberPtr, copy_rule::share, Visit> {
    static constexpr auto copy_function = Copy;
};

template <class... Members>
struct member_list {
    template <class F>
    static void for_each(F&& f) {
        (f(Members{}), ...);
    }
};

namespace member_detail {

template <class T>
T deep_copy_of(const T& source) {
    return T(deep_copy, source);
}

template <class H>
std::vector<H> deep_copy_of(const std::vector<H>& source) {
    std::vector<H> copy;
    copy.reserve(source.size());
    for (const H& handle : source) copy.emplace_back(deep_copy, handle);
    return copy;
}

template <class H, std::size_t N>
std::array<H, N> deep_copy_of(const std::array<H, N>& source) {
    std::array<H, N> copy;
    for (std::size_t i = 0; i < N; ++i) copy[i] = H(deep_copy, source[i]);
    return copy;
}

}  // namespace member_detail

template <class H>
void copy_members(H& self, const H& other) {
    H::members::for_each([&](auto m) {
        using M = decltype(m);
        if constexpr (requires { M::copy_function; })
            self.*M::pointer = M::copy_function(other.*M::pointer);
        else if constexpr (M::copy == copy_rule::deep)
            self.*M::pointer = member_detail::deep_copy_of(other.*M::pointer);
        else if constexpr (M::copy == copy_rule::share)
            self.*M::pointer = other.*M::pointer;
    });
}

// The child visit of a list of handles, in list order; an empty handle visits nothing. For the
// handlers whose child order is not their record order, and for lists that are not records.
template <class List, class V>
void visit_handles(List& handles, V&& visitor, int depth) {
    for (auto& handle : handles) handle.visit_entities(visitor, depth);
}

namespace member_detail {

template <class M, class H>
auto* visited(H& self) {
    auto& handle = self.*M::pointer;
    if constexpr (M::visit == visit_rule::if_set)
        return handle.empty() ? nullptr : &handle;
    else
        return &handle;
}

template <class M, class H, class V>
void visit_member(H& self, V& visitor, int depth) {
    using T = typename M::value_type;
    if constexpr (M::visit != visit_rule::none && is_handle_list<T>) {
        visit_handles(self.*M::pointer, visitor, depth);
    } else if constexpr (M::visit != visit_rule::none && entity_handle<T>) {
        if (auto* handle = visited<M>(self)) handle->visit_entities(visitor, depth);
    }
}

}  // namespace member_detail

template <class H, class V>
void visit_member_entities(H& self, V&& visitor, int depth) {
    H::members::for_each([&](auto m) { member_detail::visit_member<decltype(m)>(self, visitor, depth); });
}

// The members that the owner hears (iterate_dependencies): the child visit, but a member that
// relays the events of the children it stands for (one with `visit_dependencies`) presents itself.
template <class H, class V>
void visit_member_dependencies(H& self, V&& visitor, int depth) {
    H::members::for_each([&](auto m) {
        using M = decltype(m);
        auto& member = self.*M::pointer;
        if constexpr (M::visit != visit_rule::none && requires { member.visit_dependencies(visitor, depth); })
            member.visit_dependencies(visitor, depth);
        else
            member_detail::visit_member<M>(self, visitor, depth);
    });
}

// The depth is the caller's: a setting member has no sub-entities to go down into.
template <class H, class V>
void visit_member_settings(H& self, V&& visitor, [[maybe_unused]] int depth) {
    H::members::for_each([&](auto m) {
        using M = decltype(m);
        if constexpr (M::visit != visit_rule::none && member_detail::is_setting<typename M::value_type>) {
            if (auto* setting = member_detail::visited<M>(self)) visitor(*setting);
        }
    });
}

}  // namespace ulvane::core
