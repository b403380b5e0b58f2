#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "ulvane/core/data/abc_datastack_i.h"
#include "ulvane/core/data/datastack_t.h"
#include "ulvane/core/entities/handle_list_h.h"
#include "ulvane/core/entities/member_handler.h"

namespace ulvane::core::data {

// An ordered list of data sets; the same data set may stand in it more than once. The stack
// re-emits 100 and 101 of its data sets, one subscription per data set however often it stands
// in the list, and emits 100 after every change of the list.
template <class S>
class datastack_h : public entities::handle_list_h<abc_datastack_i, datastack_h<S>, data_t> {
    using edits = entities::handle_list_h<abc_datastack_i, datastack_h<S>, data_t>;

public:
    using entity_interface_type = abc_datastack_i::entity_interface_type;

    // The registry's default instance: no entries.
    datastack_h() = default;
    // Refuses an entry without implementation; the handle subscribes the stack to the entries.
    explicit datastack_h(std::vector<data_t> entries);
    // The same data sets as the source, without subscriptions.
    datastack_h(const datastack_h& other);
    datastack_h& operator=(const datastack_h&) = delete;
    ~datastack_h() override;

    datastack_h* clone() const override;

    std::size_t count_points() const override;
    data_t get_data(std::size_t index) const override;
    void apply_masks() override;
    // std::bad_function_call for an empty visitor unless the stack is empty.
    void visit_data(std::function<void(data_t&)> visitor) override;

private:
    std::vector<data_t> m_entries;

public:
    // The entries, shared by a copy (the same data sets), visited in order (depth as for every
    // entity) and written after the abc_datastack_i part as a counted list of data_t records.
    using self = datastack_h;
    using members = core::member_list<core::member<&self::m_entries, core::copy_rule::share>>;
    // The edits (add, replace, remove, clear): an entry without implementation is refused, an
    // index not below the size is std::out_of_range "invalid vector subscript", and clear stops
    // following the data sets.
    static constexpr auto edited_list = &self::m_entries;
    static constexpr const char* empty_entry_message = "datastack: empty data is not allowed";
    static constexpr bool clear_releases = true;
    [[noreturn]] static void index_error();
};

}  // namespace ulvane::core::data

extern template class ulvane::core::member_handler_h<ulvane::core::data::datastack_h<ulvane::core::datastack_t>,
                                                     ulvane::core::data::abc_datastack_i>;
extern template class ulvane::core::data::datastack_h<ulvane::core::datastack_t>;
