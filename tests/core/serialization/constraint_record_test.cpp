/*
 * Builds constraints from parameter nodes, saves them through an output archive and checks both
 * the bytes written and the behaviour of what is loaded back. The byte tests pin only the start of
 * a record, and in one case its last word, so they fix the order of versions, ids, names and
 * operands without spelling out whole operand records. The other tests compare evaluation,
 * violation and shared handles after a load. The setting, constraint and parameter classes have to
 * be registered before a record is read or a class is created by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "support/round_trip.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace archive_bytes;
using namespace ulvane::core;
using serialization::input_archive_t;
using serialization::load_constraint_t;
using serialization::output_archive_t;
using serialization::save_constraint_t;
namespace en = entities;

// Registration runs before each test, so when several tests share one process the three calls are
// repeated and have to tolerate that.
class constraint_record_test : public ::testing::Test {
protected:
    void SetUp() override {
        en::register_setting_classes();
        en::register_constraint_classes();
        en::register_parameter_classes();
    }
};

// The caller names only the node template. It is instantiated for constraint_t, and the operand
// types are deduced, so parameters, settings and other constraints can be nested as arguments.
// Operands come by value and are moved into the node.
template <template <class> class Node, class... A>
constraint_t make(A... operands) {
    return constraint_t::make_from_handler(std::make_unique<Node<constraint_t>>(std::move(operands)...));
}

// The allowed range is 0 to HUGE_VAL, so a test may lower or raise a tolerance freely as long as
// it is not negative.
setting_t tolerance(const char* name, double value) {
    return setting_t::make_bound_double(name, value, 0.0, HUGE_VAL, "", false);
}

// The first bytes of a constraint record: the constraint_t version, the new id and the name.
bytes_t head(const std::string& name) { return cat({u32(0), u32(0x80000001), text(name)}); }

// The same parameter is passed as both operands, so that the record shows a full first writing and
// then a reference to it.
TEST_F(constraint_record_test, a_comparison_writes_its_base_part_then_its_operands) {
    const auto a = parameter_t::make_from_name("a");
    auto less = make<en::bool_less_operator_h>(a, a);
    less.getp()->set_name("limit");
    const std::string written = write([&](output_archive_t& ar) { save_constraint_t(ar, less); });
    const bytes_t expected_start = cat({head("bool_less_operator_handler"),
                                        u32(0),                   // bool_less_operator_h
                                        u32(0), text("limit"),    // abc_constraint_h part
                                        u32(0), u32(0x80000002),  // the left operand: version of parameter_t, new id
                                        text("parameter_handler")});
    EXPECT_EQ(hex(written.substr(0, expected_start.size())), hex(as_string(expected_start)));
    // The right operand is the same object as the left, so only its id is written. The left
    // operand introduced it as 0x80000002; the reference is the plain number 2, low byte first.
    EXPECT_EQ(hex(written.substr(written.size() - 4)), "02 00 00 00");
    const auto back = loaded<constraint_t>(written);
    EXPECT_EQ(back.getp()->get_name(), "limit");
    // One parameter and not two: the reference was resolved to the operand already loaded.
    EXPECT_EQ(back.get_parameters().size(), 1u);
}

TEST_F(constraint_record_test, close_to_writes_its_holder_version_and_two_settings) {
    const auto a = parameter_t::make_from_value(1.0);
    const auto abs_tol = tolerance("abs", 0.5);
    const auto c = make<en::bool_close_to_h>(a, a, abs_tol, abs_tol);
    const std::string written = write([&](output_archive_t& ar) { save_constraint_t(ar, c); });
    const bytes_t expected_start = cat({head("bool_close_to_handler"),
                                        u32(0),            // bool_close_to_h
                                        u32(0),            // the binary bool holder
                                        u32(0), text(""),  // abc_constraint_h part
                                        u32(0), u32(0x80000002), text("value_handler")});
    EXPECT_EQ(hex(written.substr(0, expected_start.size())), hex(as_string(expected_start)));
    const auto back = loaded<constraint_t>(written);
    // Both operands are the value 1, so their difference of 0 lies within any tolerance allowed
    // here.
    EXPECT_TRUE(back.getp()->evaluate());
    // One tolerance setting written twice comes back as one, and the constraint follows it.
    std::vector<setting_t> settings;
    constraint_t(back).visit_settings([&](setting_t& s) { settings.push_back(s); }, 0);
    // A setting used in two places is visited twice. The assertion stops the test before the
    // indexing below if fewer arrive.
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].get_hash_int(), settings[1].get_hash_int());
    int state_changes = 0;
    const auto watch = back.bind(state_changed_event, [&] { ++state_changes; });
    settings[0].getp()->set_value(0.25, false);
    // The setting fills both tolerance places but announces the change once; a constraint that
    // reacted once for each place would give 2.
    EXPECT_EQ(state_changes, 1);
}

TEST_F(constraint_record_test, a_tree_of_constraints_round_trips) {
    const auto a = parameter_t::make_from_value(1.0), b = parameter_t::make_from_value(3.0);
    // With a = 1 and b = 3 the left branch is not(1 < 3) = false and the right one is false and (1
    // >= 3) = false, so the whole tree is false.
    const auto tree = make<en::bool_logical_or_operator_h>(
        make<en::bool_logical_not_operator_h>(make<en::bool_less_operator_h>(a, b)),
        make<en::bool_logical_and_operator_h>(make<en::bool_value_h>(false),
                                              make<en::bool_greater_equal_operator_h>(a, b)));
    const auto back = loaded<constraint_t>(write([&](output_archive_t& ar) { save_constraint_t(ar, tree); }));
    EXPECT_FALSE(back.getp()->evaluate());
    // min(violation of not(1 < 3) = 2, violation of (false and 1 >= 3) = max(eps, 2) = 2).
    EXPECT_EQ(back.getp()->get_violation(), 2.0);
    std::ostringstream out;
    EXPECT_TRUE(make<en::bool_logical_not_operator_h>(make<en::bool_less_operator_h>(a, b))
                    .write_formula(out, [](std::ostream& o, const parameter_t& p) { o << p.getp()->get_value(); }));
    // The callback prints the values 1 and 3. The comparison brackets itself, and the negation
    // adds a pair around its operand and another around the whole.
    EXPECT_EQ(out.str(), "(!((1 < 3)))");
}

TEST_F(constraint_record_test, a_conditional_parameter_round_trips_with_its_condition) {
    auto x = parameter_t::make_from_name("x");
    const auto condition = make<en::bool_less_operator_h>(x, parameter_t::make_from_value(0.5));
    const auto node =
        parameter_t::make_from_handler(std::make_unique<en::conditional_parameter_h<parameter_t, constraint_t>>(
            condition, parameter_t::make_from_value(1.0), parameter_t::make_from_value(2.0)));
    const parameter_t back = round_trip(node);
    EXPECT_EQ(back.getp()->get_value(), 1.0);
    // This handle refers to the x inside the loaded condition, not to the x built above. Its value
    // starts at 0, and 0 < 0.5 selects the first branch; raising it to 1 makes the condition false
    // and selects the second.
    auto loaded_x = back.get_parameters().at(0);
    loaded_x.getp()->set_raw_value(1.0, false);
    EXPECT_EQ(back.getp()->get_value(), 2.0);
}

TEST_F(constraint_record_test, registry_defaults_have_empty_operands) {
    std::size_t hash = 0;
    const auto close = serialization::create_registered("bool_close_to_handler", hash);
    // The object exists and has the constraint interface, but evaluating it reaches operands that
    // were never set. The reference cast would itself throw if the registered name made some other
    // kind of object.
    EXPECT_THROW(dynamic_cast<const en::abc_constraint_i&>(*close).evaluate(), ulvane::ulvane_exc);
    const auto value = serialization::create_registered("bool_value_handler", hash);
    EXPECT_FALSE(dynamic_cast<const en::abc_constraint_i&>(*value).evaluate());
    EXPECT_EQ(dynamic_cast<const en::abc_constraint_i&>(*value).get_name(), "");
}

}  // namespace
