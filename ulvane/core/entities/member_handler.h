#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/serialization/archive_fwd.h"

// What a handler with a member list (member_list.h) would otherwise write as forwarders to the
// member-list helpers. The handler derives from one of these over its own base and names the
// mixin in its copying constructor:
//
//   template <class L>
//   class my_h : public core::member_handler_h<my_h<L>, abc_my_i> {
//       using base_type = core::member_handler_h<my_h<L>, abc_my_i>;
//   public:
//       my_h(const my_h& other) : base_type(other) { core::copy_members(*this, other); }
//       ...
//   };
//
// A handler that visits or records more than its list overrides the function as before.
namespace ulvane::core {

class setting_t;

// The child visit: the base's, then the listed entity members'. The settings visit: the base's,
// then the listed settings.
template <class Self, class Base>
class member_visits_h : public Base {
public:
    using Base::Base;
    using typename Base::entity_interface_type;

    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override {
        Base::iterate_children(visitor, depth);
        visit_member_entities(static_cast<Self&>(*this), visitor, depth);
    }
    void visit_settings(std::function<void(setting_t&)> visitor, int depth) override {
        Base::visit_settings(visitor, depth);
        visit_member_settings(static_cast<Self&>(*this), visitor, depth);
    }
};

// Those visits and the record: the base part of `Part` (its class version, then its own record;
// none for void), then each listed member's record in list order. save and load are defined in
// member_handler_impl.h, which the handler's .cpp includes last and instantiates:
//
//   template class core::member_handler_h<my_h<my_t>, abc_my_i>;
//
// A family of many instances whose definitions sit in an _impl.h (the integrals, the derivatives)
// includes it there instead: each instance's explicit instantiation emits its vtable, and with it
// the save and load that the vtable names.
template <class Self, class Base, class Part = Base>
class member_handler_h : public member_visits_h<Self, Base> {
public:
    using member_visits_h<Self, Base>::member_visits_h;

    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
};

}  // namespace ulvane::core
