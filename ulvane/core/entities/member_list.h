#pragma once

#include <type_traits>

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
// handles (the child visit) and settings (the settings visit), never for plain values. The base
// part, version checks, conditional members and re-wiring stay written by hand around the calls.
namespace ulvane::core {

class setting_t;

enum class copy_rule { share, deep };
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
inline constexpr bool is_setting = std::is_same_v<T, setting_t>;

template <class T>
inline constexpr bool deep_copyable = std::is_constructible_v<T, deep_copy_t, const T&>;

template <class T>
inline constexpr copy_rule default_copy = deep_copyable<T> ? copy_rule::deep : copy_rule::share;

template <class T>
inline constexpr visit_rule default_visit = entity_handle<T> || is_setting<T> ? visit_rule::always : visit_rule::none;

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

    static_assert(Copy == copy_rule::share || member_detail::deep_copyable<value_type>,
                  "a deep-copied member needs a deep_copy constructor");
    static_assert(Visit == visit_rule::none || member_detail::entity_handle<value_type> ||
                      member_detail::is_setting<value_type>,
                  "only entity handles and settings are visited");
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

template <class H>
void copy_members(H& self, const H& other) {
    H::members::for_each([&](auto m) {
        using M = decltype(m);
        using T = typename M::value_type;
        if constexpr (requires { M::copy_function; })
            self.*M::pointer = M::copy_function(other.*M::pointer);
        else if constexpr (M::copy == copy_rule::deep)
            self.*M::pointer = T(deep_copy, other.*M::pointer);
        else
            self.*M::pointer = other.*M::pointer;
    });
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

}  // namespace member_detail

template <class H, class V>
void visit_member_entities(H& self, V&& visitor, int depth) {
    H::members::for_each([&](auto m) {
        using M = decltype(m);
        if constexpr (M::visit != visit_rule::none && member_detail::entity_handle<typename M::value_type>) {
            if (auto* handle = member_detail::visited<M>(self)) handle->visit_entities(visitor, depth);
        }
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
