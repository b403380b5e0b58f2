#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/member_sequence.h"
#include "ulvane/core/entities/ulvane_exc.h"

// The edits of a container entity D over its list of H handles, a base between D and its
// interface I: add and insert follow the member that enters; replace and remove stop following the
// member that leaves unless the container still holds it; clear empties the list; each announces
// 100 on the container, and every index is checked before anything changes. Below them, D's
// member list gives its visits and its record after the I part (member_handler_h, instantiated
// beside D). D names its list and its own rules in public, beside its member list:
//
//   static constexpr auto edited_list = &self::m_entries;
//   static constexpr const char* empty_entry_message = "...";  // nullptr: empty handles may enter
//   static constexpr bool clear_releases = true;               // clear stops following the members
//   [[noreturn]] static void index_error();                    // a position the list does not have
//
// and overrides `still_holds` where the list is not all that it holds. An interface with an
// `insert` gets it from D as one line over `insert_at`.
namespace ulvane::core::entities {

template <class I, class D, class H>
class handle_list_h : public core::member_handler_h<D, I> {
public:
    handle_list_h() = default;
    handle_list_h(const handle_list_h&) = default;
    handle_list_h& operator=(const handle_list_h&) = delete;

    void add(H member) override {
        check_entry(member);
        insert_member(*this, list(), list().size(), std::move(member));
    }
    // The entry check comes before the index check.
    void replace(std::uint64_t index, H member) override {
        check_entry(member);
        check_index(index);
        replace_held(list()[index], std::move(member));
    }
    void remove(std::uint64_t index) override {
        check_index(index);
        remove_member(*this, list(), index, &handle_list_h::release);
    }
    void clear() override {
        if constexpr (D::clear_releases) {
            clear_members(*this, list());
        } else {
            list().clear();
            this->dispatch_state_changed();
        }
    }
    std::uint64_t get_size() const override { return list().size(); }

protected:
    static void check_entry(const H& member) {
        if constexpr (D::empty_entry_message != nullptr)
            if (member.empty()) throw_ulvane_exc(D::empty_entry_message);
    }
    void check_index(std::uint64_t index) const {
        if (index >= list().size()) D::index_error();
    }
    // An index equal to the size appends.
    void insert_at(std::uint64_t index, H member) {
        if (index > list().size()) D::index_error();
        insert_member(*this, list(), index, std::move(member));
    }
    const H& at(std::uint64_t index) const {
        check_index(index);
        return list()[index];
    }
    // Puts `member` into a slot of the container (in the list or beside it).
    template <class M>
    void replace_held(M& slot, M member) {
        replace_member(*this, slot, std::move(member), &handle_list_h::release);
    }
    // Whether the container still holds the member with this identity.
    virtual bool still_holds(std::uint64_t identity) const { return holds_identity(list(), identity); }

private:
    void release(std::uint64_t identity) {
        if (!still_holds(identity)) this->disconnect_from(identity);
    }
    std::vector<H>& list() { return static_cast<D&>(*this).*D::edited_list; }
    const std::vector<H>& list() const { return static_cast<const D&>(*this).*D::edited_list; }
};

}  // namespace ulvane::core::entities
