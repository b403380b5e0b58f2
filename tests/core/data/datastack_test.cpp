// The data stack: its list operations, their refusals, the forwarding of its data sets' events,
// and its record.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/data_fixture.h"
#include "support/archive_bytes.h"
#include "ulvane/core/data/data_h.h"
#include "ulvane/core/data/datastack_h.h"
#include "ulvane/core/data/datastack_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/base_part.h"

namespace {

using namespace data_fixture;
using ulvane::core::datastack_t;

datastack_t make_stack(std::vector<data_t> entries = {}) {
    // The stack's implementation receives the list whole, without going through add, so tests can
    // start from a filled stack.
    return datastack_t(std::make_unique<ulvane::core::data::datastack_h<datastack_t>>(std::move(entries)));
}

data_t points(std::size_t n) {
    // Coordinates and values are all 1, so the data sets differ in their number of points, and
    // sums of counts tell which ones are in a stack.
    const std::vector<double> values(n, 1.0);
    return data_t(std::make_unique<ulvane::core::data::data_h<data_t>>(
        array_t<double>::make_from_vector(values), array_t<double>::make_from_vector(values), array_t<double>(), 1));
}

// Drops the first point of a data set: a change that keeps points, so it is announced.
void drop_first(data_t& data) {
    // Writing mask[0] needs at least one point, and the announcement needs at least two: with a
    // single point the mask would keep nothing. The new mask replaces an earlier one.
    auto mask = array_t<bool>::make_filled(data.get_values().size(), true);
    mask[0] = false;
    data.set_mask(mask);
}

class datastack_test : public data_files_test {};

TEST_F(datastack_test, lists_count_and_share_their_data_sets) {
    datastack_t stack = make_stack();
    EXPECT_EQ(stack.count_points(), 0u);
    data_t three = points(3), four = points(4);
    stack.add(three);
    stack.add(four);
    EXPECT_EQ(stack.get_size(), 2u);
    EXPECT_EQ(stack.count_points(), 7u);
    // The handle returned refers to the data set that was added, so masking through it is seen
    // through three, whose count falls from 3 to 2.
    data_t first = stack.get_data(0);
    drop_first(first);
    EXPECT_EQ(three.count_points(), 2u);
    // The four points at index 1 give way to one, so the total is 2 + 1 = 3.
    stack.replace(1, points(1));
    EXPECT_EQ(stack.get_size(), 2u);
    EXPECT_EQ(stack.count_points(), 3u);
    std::vector<std::size_t> visited;
    stack.visit_data([&](data_t& data) { visited.push_back(data.count_points()); });
    EXPECT_EQ(visited, (std::vector<std::size_t>{2, 1}));
    // The clone has a list of its own but shares the data sets in it: the hash matches that of
    // three, and a later removal from the stack leaves the clone at two entries.
    const std::unique_ptr<datastack_t> clone(stack.clone());
    EXPECT_EQ(clone->get_data(0).get_hash_int(), three.get_hash_int());
    stack.remove(0);
    EXPECT_EQ(stack.get_size(), 1u);
    EXPECT_EQ(clone->get_size(), 2u);
}

TEST_F(datastack_test, bad_indices_and_empty_data_are_refused_and_change_nothing) {
    datastack_t stack = make_stack({points(1), points(2)});
    // Replacing at index 5 with an empty handle gives the message about empty data, so that check
    // comes before the one on the index.
    const struct {
        const char* name;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"replace(5, d)", [&] { stack.replace(5, points(1)); }, "invalid vector subscript"},
        {"replace(0, empty)", [&] { stack.replace(0, data_t()); }, "datastack: empty data is not allowed"},
        {"replace(5, empty)", [&] { stack.replace(5, data_t()); }, "datastack: empty data is not allowed"},
        {"add(empty)", [&] { stack.add(data_t()); }, "datastack: empty data is not allowed"},
        {"remove(2)", [&] { stack.remove(2); }, "invalid vector subscript"},
        {"get_data(2)", [&] { stack.get_data(2); }, "invalid vector subscript"},
    };
    // Both exception types are accepted and the message decides. The size of 2 and the total of 1
    // + 2 = 3 points then show that the refused call left the list alone.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " accepted";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(error.what(), c.message) << c.name;
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_EQ(error.what(), c.message) << c.name;
        }
        EXPECT_EQ(stack.get_size(), 2u) << c.name;
        EXPECT_EQ(stack.count_points(), 3u) << c.name;
    }
    // An empty function throws when it is called, which takes at least one entry; on the empty
    // stack below it is never called.
    EXPECT_THROW(stack.visit_data(nullptr), std::bad_function_call);
    make_stack().visit_data(nullptr);
}

TEST_F(datastack_test, the_stack_announces_its_data_sets_changes_while_they_stand_in_it) {
    data_t a = points(2), b = points(2);
    datastack_t stack = make_stack();
    const state_changes_t changes(stack);
    // Each add is announced by the stack itself, which makes three events, and the same data set
    // may be added twice.
    stack.add(a);
    stack.add(a);
    stack.add(b);
    EXPECT_EQ(changes.count, 3);
    drop_first(a);
    // The data set a stands in the stack twice, yet its change is forwarded once, not once per
    // entry.
    EXPECT_EQ(changes.count, 4);
    // One of two entries of the same data set goes: the other still forwards.
    stack.remove(0);
    EXPECT_EQ(changes.count, 5);
    a.reset_mask();
    EXPECT_EQ(changes.count, 6);
    // This takes out the last entry of a. The removal is the seventh event; the reset of a that
    // follows adds none, since a no longer stands in the stack.
    stack.remove(0);
    a.reset_mask();
    EXPECT_EQ(changes.count, 7);
    // b was the one entry left and makes way for a. The replacement counts as the eighth event,
    // and b is no longer forwarded.
    stack.replace(0, a);
    b.reset_mask();
    EXPECT_EQ(changes.count, 8);
    // Clearing is announced once, and afterwards neither data set reaches the counter.
    stack.clear();
    EXPECT_EQ(changes.count, 9);
    a.reset_mask();
    b.reset_mask();
    EXPECT_EQ(changes.count, 9);
}

TEST_F(datastack_test, a_record_brings_back_the_data_sets_shared_as_they_were_and_forwarding) {
    data_t a = points(3);
    // The first and third entries are the same data set, so the count is 3 + 2 + 3 = 8.
    datastack_t stack = make_stack({a, points(2), a});
    datastack_t back = round_trip(stack);
    ASSERT_EQ(back.get_size(), 3u);
    EXPECT_EQ(back.count_points(), 8u);
    // Equal hashes at 0 and 2 mean that loading made one data set for both entries, not two equal
    // ones.
    EXPECT_EQ(back.get_data(0).get_hash_int(), back.get_data(2).get_hash_int());
    EXPECT_NE(back.get_data(0).get_hash_int(), back.get_data(1).get_hash_int());
    const state_changes_t changes(back);
    data_t loaded_a = back.get_data(2);
    drop_first(loaded_a);
    EXPECT_EQ(changes.count, 1);
    // One masked point lowers the total by two, from 8 to 6, because both entries refer to the
    // changed data set. It still gives a single event.
    EXPECT_EQ(back.count_points(), 6u);
}

TEST_F(datastack_test, its_record_is_the_base_part_the_count_and_each_data_set) {
    const data_t a = points(3), b = points(2);
    // The lists cover no entry, one entry and a repeated data set, the last being written through
    // save_data_t again like its first appearance.
    for (const std::vector<data_t>& entries : {std::vector<data_t>{}, {a}, {a, b, a}}) {
        const ulvane::core::data::datastack_h<datastack_t> stack(entries);
        namespace sz = ulvane::core::serialization;
        const std::string bytes = archive_bytes::write([&](auto& ar) { stack.save(ar, 0); });
        const std::string by_hand = archive_bytes::write([&](auto& ar) {
            // The order is part of the format: base part, a 64-bit count, then the entries in list
            // order. Changing it in save makes this comparison fail.
            sz::save_base_part<ulvane::core::data::abc_datastack_i>(ar, stack);
            sz::save_value(ar, static_cast<std::uint64_t>(entries.size()));
            for (const data_t& entry : entries) sz::save_data_t(ar, entry);
        });
        EXPECT_EQ(archive_bytes::hex(bytes), archive_bytes::hex(by_hand)) << entries.size() << " entries";
    }
}

}  // namespace
