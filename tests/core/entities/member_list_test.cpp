/*
 * Checks that one compile-time list of members drives copying, visiting and archiving of an
 * object. Each holder type names its members in a nested members list with optional copy and visit
 * rules, and copy_members, visit_member_entities, visit_member_settings, save_members and
 * load_members work from that list. The fixture fills one holder, and the tests compare handle
 * identity, visit order and archive bytes with what the rules and hand-written save calls give.
 * Several tests then write a new value into the free parameter, to see which expressions still
 * read it.
 */
#include "ulvane/core/entities/member_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/entities/test_entities.h"
#include "support/archive_bytes.h"
#include "ulvane/core/serialization/member_records.h"

namespace {

using namespace test_entities;
namespace core = ulvane::core;
namespace sz = ulvane::core::serialization;
using core::copy_rule;
using core::visit_rule;

// The members cover the rule combinations the tests need: defaults for parameters, settings and
// plain values, an expression that is shared instead of cloned, members visited only when set, and
// a setting that is copied and saved but never visited.
struct holder {
    parameter_t m_free;
    parameter_t m_expression;
    parameter_t m_shared_expression;
    // Left empty by the fixture, so copying, saving and loading meet an empty handle; a test sets
    // it later to see it join the visit.
    parameter_t m_optional;
    setting_t m_setting;
    setting_t m_optional_setting;
    // Its visit rule is none, so a set value must still be missing from the visited settings while
    // its record is in the archive.
    setting_t m_hidden_setting;
    bool m_flag = false;
    std::int32_t m_count = 0;
    std::string m_text;

    using members =
        core::member_list<core::member<&holder::m_free>, core::member<&holder::m_expression>,
                          core::member<&holder::m_shared_expression, copy_rule::share>,
                          core::member<&holder::m_optional, copy_rule::deep, visit_rule::if_set>,
                          core::member<&holder::m_setting>,
                          core::member<&holder::m_optional_setting, copy_rule::share, visit_rule::if_set>,
                          core::member<&holder::m_hidden_setting, copy_rule::share, visit_rule::none>,
                          core::member<&holder::m_flag>, core::member<&holder::m_count>, core::member<&holder::m_text>>;
};

// The defaults depend on the member's type: a parameter handle is deep copied and visited, a
// setting handle is shared and visited, and a plain value such as the text is assigned and not
// visited. A changed default would alter each list that relies on it, so it is caught here at
// compile time.
static_assert(core::member<&holder::m_free>::copy == copy_rule::deep);
static_assert(core::member<&holder::m_free>::visit == visit_rule::always);
static_assert(core::member<&holder::m_setting>::copy == copy_rule::share);
static_assert(core::member<&holder::m_setting>::visit == visit_rule::always);
static_assert(core::member<&holder::m_text>::copy == copy_rule::share);
static_assert(core::member<&holder::m_text>::visit == visit_rule::none);

// Lists of handles, and a member that a copy leaves alone.
struct list_holder {
    std::vector<parameter_t> m_cloned;
    std::vector<parameter_t> m_shared;
    // The copy rule none keeps this out of copy_members, but it is still part of the saved record.
    std::int32_t m_run = 0;

    using members =
        core::member_list<core::member<&list_holder::m_cloned>, core::member<&list_holder::m_shared, copy_rule::share>,
                          core::member<&list_holder::m_run, copy_rule::none>>;
};

// A vector of parameter handles takes the same defaults as a single handle.
static_assert(core::member<&list_holder::m_cloned>::copy == copy_rule::deep);
static_assert(core::member<&list_holder::m_cloned>::visit == visit_rule::always);

class member_list_test : public ::testing::Test {
protected:
    // Builds p = 2, p + q = 5 with q = 3, and sqrt(p). Both expressions read the same p that
    // m_free holds, so one write to m_free changes both. The two optional members are not set
    // here.
    void SetUp() override {
        register_test_entities();
        h.m_free = make_parameter("p", 2.0);
        h.m_expression = core::make_plus_parameter(h.m_free, make_parameter("q", 3.0));
        h.m_shared_expression = core::make_sqrt_parameter(h.m_free);
        h.m_setting = setting_t::make_from_string_value("s");
        h.m_hidden_setting = setting_t::make_from_string_value("hidden");
        h.m_flag = true;
        h.m_count = -7;
        h.m_text = "text";
    }

    // Collects the addresses of the handles inside the target, not of the nodes they hold, so a
    // test can tell which member was reported and in what order. The pointers are good only while
    // the target lives and its lists are not resized.
    std::vector<entity_interface*> visited_entities(holder& target) {
        std::vector<entity_interface*> seen;
        core::visit_member_entities(
            target, [&](entity_interface* e) { seen.push_back(e); }, 0);
        return seen;
    }
    std::vector<setting_t*> visited_settings(holder& target) {
        std::vector<setting_t*> seen;
        core::visit_member_settings(
            target, [&](setting_t& s) { seen.push_back(&s); }, -1);
        return seen;
    }

    holder h;
};

TEST_F(member_list_test, copy_shares_or_deep_copies_by_rule) {
    holder copy;
    // The destination comes first and the source second.
    core::copy_members(copy, h);

    // The member has the deep rule, yet the handle is the same: a deep copy of a free parameter
    // keeps its identity, and only an expression gets a new node.
    EXPECT_EQ(copy.m_free.get_shared(), h.m_free.get_shared());
    // This one is an expression too, but its share rule keeps the node itself.
    EXPECT_EQ(copy.m_shared_expression.get_shared(), h.m_shared_expression.get_shared());
    EXPECT_EQ(copy.m_setting.get_shared(), h.m_setting.get_shared());
    EXPECT_TRUE(copy.m_optional.empty());
    // The cloned expression is a new node that still reads the shared free parameter: 2 + 3, then 5 + 3.
    ASSERT_NE(copy.m_expression.get_shared(), h.m_expression.get_shared());
    EXPECT_EQ(core::operand_value(copy.m_expression), 5.0);
    set_raw(h.m_free, 5.0);
    EXPECT_EQ(core::operand_value(copy.m_expression), 8.0);
    EXPECT_EQ(copy.m_flag, true);
    EXPECT_EQ(copy.m_count, -7);
    EXPECT_EQ(copy.m_text, "text");
}

TEST_F(member_list_test, visits_follow_the_list_and_pass_over_unset_members) {
    // The optional parameter is empty and so is passed over. Flag, count and text have no entity
    // to report.
    const std::vector<entity_interface*> entities{&h.m_free, &h.m_expression, &h.m_shared_expression};
    EXPECT_EQ(visited_entities(h), entities);
    // The optional setting is missing because it is empty, the hidden one because of its rule
    // although it holds a value.
    EXPECT_EQ(visited_settings(h), std::vector<setting_t*>{&h.m_setting});

    h.m_optional = make_parameter("o", 1.0);
    h.m_optional_setting = setting_t::make_from_string_value("o");
    // Once set, the optional member appears at its place in the list, after the three parameters
    // before it.
    const std::vector<entity_interface*> with_optional{&h.m_free, &h.m_expression, &h.m_shared_expression,
                                                       &h.m_optional};
    EXPECT_EQ(visited_entities(h), with_optional);
    const std::vector<setting_t*> settings{&h.m_setting, &h.m_optional_setting};
    EXPECT_EQ(visited_settings(h), settings);
}

TEST_F(member_list_test, records_are_the_members_records_in_list_order_and_read_back) {
    const std::string bytes = archive_bytes::write([&](output_archive_t& ar) { sz::save_members(ar, h); });
    // The records are grouped by type here, which gives the list order only because the holder
    // lists its parameters first, then its settings, then flag, count and text. Reordering the
    // list changes the archive layout.
    const std::string by_hand = archive_bytes::write([&](output_archive_t& ar) {
        for (const parameter_t* p : {&h.m_free, &h.m_expression, &h.m_shared_expression, &h.m_optional})
            sz::save_parameter_t(ar, *p);
        // Empty and hidden members are written as well: the visit rule has no effect on the
        // records, so the reader finds the same number of them whatever is set.
        for (const setting_t* s : {&h.m_setting, &h.m_optional_setting, &h.m_hidden_setting})
            sz::save_setting_t(ar, *s);
        sz::save_value(ar, h.m_flag);
        sz::save_value(ar, h.m_count);
        sz::save_string(ar, h.m_text);
    });
    EXPECT_EQ(archive_bytes::hex(bytes), archive_bytes::hex(by_hand));

    holder loaded;
    archive_bytes::read(bytes, [&](input_archive_t& ar) { sz::load_members(ar, loaded); });
    EXPECT_EQ(core::operand_value(loaded.m_expression), 5.0);
    EXPECT_EQ(core::operand_value(loaded.m_shared_expression), std::sqrt(2.0));
    // The free parameter saved once and referred to by both expressions is one parameter again.
    set_raw(loaded.m_free, 7.0);
    // 7 + 3, since q came back from the archive with its value 3.
    EXPECT_EQ(core::operand_value(loaded.m_expression), 10.0);
    EXPECT_TRUE(loaded.m_optional.empty());
    EXPECT_TRUE(loaded.m_optional_setting.empty());
    EXPECT_EQ(loaded.m_hidden_setting.get_string_value(), "hidden");
    EXPECT_EQ(loaded.m_flag, true);
    EXPECT_EQ(loaded.m_count, -7);
    EXPECT_EQ(loaded.m_text, "text");
}

TEST_F(member_list_test, a_list_of_handles_is_copied_visited_and_written_as_its_handles_are) {
    list_holder lists;
    // The list holds both p + q and p itself, so the copy rule and the archive's sharing can be
    // checked between two elements of one list.
    lists.m_cloned = {core::make_plus_parameter(h.m_free, make_parameter("q", 3.0)), h.m_free};
    lists.m_shared = {core::make_sqrt_parameter(h.m_free)};
    lists.m_run = 9;

    std::vector<entity_interface*> seen;
    core::visit_member_entities(
        lists, [&](entity_interface* e) { seen.push_back(e); }, 0);
    // The elements are reported one by one, list after list, by their addresses in the vectors.
    EXPECT_EQ(seen, (std::vector<entity_interface*>{&lists.m_cloned[0], &lists.m_cloned[1], &lists.m_shared[0]}));

    list_holder copy;
    core::copy_members(copy, lists);
    ASSERT_EQ(copy.m_cloned.size(), 2u);
    // Each handle by the parameter copy rule: the expression cloned, the free parameter shared.
    EXPECT_NE(copy.m_cloned[0].get_shared(), lists.m_cloned[0].get_shared());
    EXPECT_EQ(copy.m_cloned[1].get_shared(), h.m_free.get_shared());
    ASSERT_EQ(copy.m_shared.size(), 1u);
    EXPECT_EQ(copy.m_shared[0].get_shared(), lists.m_shared[0].get_shared());
    // The source holds 9; the copy keeps its own initial 0 because the rule is none.
    EXPECT_EQ(copy.m_run, 0);
    set_raw(h.m_free, 6.0);
    // The cloned sum still reads the original p: 6 + 3.
    EXPECT_EQ(core::operand_value(copy.m_cloned[0]), 9.0);

    const std::string bytes = archive_bytes::write([&](output_archive_t& ar) { sz::save_members(ar, lists); });
    const std::string by_hand = archive_bytes::write([&](output_archive_t& ar) {
        for (const std::vector<parameter_t>* list : {&lists.m_cloned, &lists.m_shared}) {
            // A vector's length goes before its handles as a 64-bit count, so the reader knows how
            // many records follow.
            sz::save_value(ar, static_cast<std::uint64_t>(list->size()));
            for (const parameter_t& p : *list) sz::save_parameter_t(ar, p);
        }
        // The rule none concerns copying only, so the run number is saved, and it loads back as 9
        // below.
        sz::save_value(ar, lists.m_run);
    });
    EXPECT_EQ(archive_bytes::hex(bytes), archive_bytes::hex(by_hand));

    list_holder loaded;
    archive_bytes::read(bytes, [&](input_archive_t& ar) { sz::load_members(ar, loaded); });
    ASSERT_EQ(loaded.m_cloned.size(), 2u);
    EXPECT_EQ(core::operand_value(loaded.m_cloned[0]), 9.0);
    // The free parameter inside the expression and the list's own entry are one parameter again.
    set_raw(loaded.m_cloned[1], 1.0);
    // Writing 1 through the second element gives 1 + 3 in the first, and the square root in the
    // other list becomes 1, so the one p is shared across both lists.
    EXPECT_EQ(core::operand_value(loaded.m_cloned[0]), 4.0);
    EXPECT_EQ(core::operand_value(loaded.m_shared[0]), 1.0);
    EXPECT_EQ(loaded.m_run, 9);

    // A list cut short after its first handle is left as it was.
    const std::size_t first_handle = archive_bytes::write([&](output_archive_t& ar) {
                                         sz::save_value(ar, std::uint64_t{2});
                                         sz::save_parameter_t(ar, lists.m_cloned[0]);
                                     }).size();
    list_holder kept;
    // Holding one known handle beforehand shows whether the failed load replaced, resized or
    // cleared the list.
    kept.m_cloned = {h.m_free};
    EXPECT_THROW(archive_bytes::read(bytes.substr(0, first_handle + 2),
                                     [&](input_archive_t& ar) { sz::load_members(ar, kept); }),
                 std::exception);
    ASSERT_EQ(kept.m_cloned.size(), 1u);
    EXPECT_EQ(kept.m_cloned[0].get_shared(), h.m_free.get_shared());
}

// Arrays of handles: each element as its handle, in order.
struct array_holder {
    // The length is fixed by the type, so unlike a vector no count has to be stored.
    std::array<parameter_t, 2> m_cloned;
    std::array<parameter_t, 1> m_shared;

    using members = core::member_list<core::member<&array_holder::m_cloned>,
                                      core::member<&array_holder::m_shared, copy_rule::share>>;
};

static_assert(core::member<&array_holder::m_cloned>::copy == copy_rule::deep);
static_assert(core::member<&array_holder::m_cloned>::visit == visit_rule::always);

TEST_F(member_list_test, an_array_of_handles_is_copied_visited_and_written_element_by_element) {
    // The same contents as in the vector test, with p = 2 and q = 3 from a fresh fixture.
    array_holder arrays{{core::make_plus_parameter(h.m_free, make_parameter("q", 3.0)), h.m_free},
                        {core::make_sqrt_parameter(h.m_free)}};

    std::vector<entity_interface*> seen;
    core::visit_member_entities(
        arrays, [&](entity_interface* e) { seen.push_back(e); }, 0);
    EXPECT_EQ(seen, (std::vector<entity_interface*>{&arrays.m_cloned[0], &arrays.m_cloned[1], &arrays.m_shared[0]}));

    array_holder copy;
    core::copy_members(copy, arrays);
    EXPECT_NE(copy.m_cloned[0].get_shared(), arrays.m_cloned[0].get_shared());
    EXPECT_EQ(copy.m_cloned[1].get_shared(), h.m_free.get_shared());
    EXPECT_EQ(copy.m_shared[0].get_shared(), arrays.m_shared[0].get_shared());
    set_raw(h.m_free, 6.0);
    // p was set to 6 through the original, and the cloned sum reads it: 6 + 3. The archive below
    // is written after this, so it loads back with 9 too.
    EXPECT_EQ(core::operand_value(copy.m_cloned[0]), 9.0);

    // No count: the three handle records one after another.
    const std::string bytes = archive_bytes::write([&](output_archive_t& ar) { sz::save_members(ar, arrays); });
    const std::string by_hand = archive_bytes::write([&](output_archive_t& ar) {
        for (const parameter_t* p : {&arrays.m_cloned[0], &arrays.m_cloned[1], &arrays.m_shared[0]})
            sz::save_parameter_t(ar, *p);
    });
    EXPECT_EQ(archive_bytes::hex(bytes), archive_bytes::hex(by_hand));

    array_holder loaded;
    archive_bytes::read(bytes, [&](input_archive_t& ar) { sz::load_members(ar, loaded); });
    EXPECT_EQ(core::operand_value(loaded.m_cloned[0]), 9.0);
    set_raw(loaded.m_cloned[1], 1.0);
    EXPECT_EQ(core::operand_value(loaded.m_cloned[0]), 4.0);
    EXPECT_EQ(core::operand_value(loaded.m_shared[0]), 1.0);
}

// A copy made by a function of the member's own: here a new node 2·p over the original.
parameter_t twice(const parameter_t& p) { return core::make_multiply_parameter(p, make_parameter("two", 2.0)); }

// Shows the two short forms: a member whose node is shared by rule, and one whose copy is made by
// the given function in place of the usual rule.
struct copied_holder {
    parameter_t m_shared_expression;
    parameter_t m_doubled;

    using members = core::member_list<core::shared_member<&copied_holder::m_shared_expression>,
                                      core::member_copied_by<&copied_holder::m_doubled, &twice>>;
};

// The short forms must keep the visit default of the member's type, otherwise a parameter declared
// this way would drop out of the visits.
static_assert(core::shared_member<&copied_holder::m_shared_expression>::copy == copy_rule::share);
static_assert(core::member_copied_by<&copied_holder::m_doubled, &twice>::visit == visit_rule::always);

TEST_F(member_list_test, a_shared_member_keeps_the_expression_and_a_copy_function_makes_the_copy) {
    // The first member is p + q, which the default rule would clone; the second is p, which the
    // default rule would share. Both results below therefore differ from the default.
    copied_holder source{h.m_expression, h.m_free};
    copied_holder copy;
    core::copy_members(copy, source);
    EXPECT_EQ(copy.m_shared_expression.get_shared(), source.m_shared_expression.get_shared());
    ASSERT_NE(copy.m_doubled.get_shared(), source.m_doubled.get_shared());
    // The copy is two times p: 4 while p is 2, and 10 after p is set to 5. The new node reads the
    // original p instead of a value taken at copy time.
    EXPECT_EQ(core::operand_value(copy.m_doubled), 4.0);
    set_raw(h.m_free, 5.0);
    EXPECT_EQ(core::operand_value(copy.m_doubled), 10.0);
    EXPECT_EQ(core::operand_value(copy.m_shared_expression), 8.0);

    std::vector<entity_interface*> seen;
    core::visit_member_entities(
        copy, [&](entity_interface* e) { seen.push_back(e); }, 0);
    // A visit of members stops at the handles; the operands inside the product are not reported.
    EXPECT_EQ(seen, (std::vector<entity_interface*>{&copy.m_shared_expression, &copy.m_doubled}));
}

}  // namespace
