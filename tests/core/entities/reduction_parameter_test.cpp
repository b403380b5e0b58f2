/*
 * Checks the reduction parameters, which compute one value from a list of operands, through the
 * parameter_t handles that own them. Small helpers build the operands and wrap a node in a handle;
 * the tests then look at values, formula text, deep copies, events and the archived bytes. The
 * expected values come from the table in reduction_cases, compared exactly.
 */
#include "ulvane/core/entities/reduction_parameter_h.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/entities/reduction_cases.h"
#include "core/entities/test_entities.h"
#include "support/round_trip.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"

namespace {

using namespace test_entities;
namespace en = ulvane::core::entities;

// Node is itself a template over the handle type, so one function builds each kind of reduction.
// The handle takes ownership of the new node.
template <template <class> class Node>
parameter_t reduction(std::vector<parameter_t> args) {
    return parameter_t::make_from_handler(std::make_unique<Node<parameter_t>>(std::move(args)));
}

std::vector<parameter_t> values(const std::vector<double>& list) {
    std::vector<parameter_t> out;
    for (double v : list) out.push_back(parameter_t::make_from_value(v));
    return out;
}

// Gives a named parameter whose value a test can change later with set_raw, unlike the operands
// from values(), which are made from plain numbers.
parameter_t free_at(const char* name, double value) {
    auto p = make_parameter(name, 1.0);
    set_raw(p, value);
    return p;
}

// NaN compares unequal to itself, so an expected NaN needs its own branch. Other results must
// match exactly, without tolerance: the variance of 1, 2, 3, 4 has to equal 5.0 / 3.0 as computed
// in double.
void same(double actual, double expected, const std::string& what) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what;
    else
        EXPECT_EQ(actual, expected) << what;
}

TEST(reduction_parameter, values_of_each_kind) {
    // The keys must cover each kind named in reduction_cases::cases(); at() below throws
    // std::out_of_range for one that is missing here.
    const std::map<std::string, std::function<parameter_t(std::vector<parameter_t>)>> make{
        {"sum", reduction<en::sum_parameter_h>},         {"mean", reduction<en::mean_parameter_h>},
        {"product", reduction<en::product_parameter_h>}, {"variance", reduction<en::variance_parameter_h>},
        {"stddev", reduction<en::stddev_parameter_h>},   {"max", reduction<en::max_parameter_h>},
        {"min", reduction<en::min_parameter_h>},
    };
    for (const auto& c : reduction_cases::cases())
        same(make.at(c.kind)(values(c.args)).getp()->get_value(), c.expected, reduction_cases::describe(c));
}

TEST(reduction_parameter, max_and_min_of_no_operand_refuse) {
    // Both nodes are built outside the try block, so an empty operand list is accepted at
    // construction and refused when the value is asked for.
    for (const auto& empty : {reduction<en::max_parameter_h>({}), reduction<en::min_parameter_h>({})}) {
        try {
            (void)empty.getp()->get_value();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid vector subscript");
        }
    }
}

TEST(reduction_parameter, only_max_and_min_of_two_operands_write_a_text) {
    const auto a = free_at("a", 1.0), b = free_at("b", 2.0), c = free_at("c", 3.0);
    const auto writer = [](std::ostream& out, const parameter_t& p) { out << p.getp()->get_name(); };
    struct row {
        parameter_t node;
        bool complete;
        const char* text;
    };
    // The row with {b, a} shows that operands are written in the order given. One or three
    // operands give no text for min and max.
    const std::vector<row> rows{
        {reduction<en::max_parameter_h>({a, b}), true, "fmax(a, b)"},
        {reduction<en::min_parameter_h>({b, a}), true, "fmin(b, a)"},
        {reduction<en::max_parameter_h>({a, b, c}), false, ""},
        {reduction<en::min_parameter_h>({a}), false, ""},
        {reduction<en::sum_parameter_h>({a, b}), false, ""},
        {reduction<en::stddev_parameter_h>({a, b}), false, ""},
    };
    for (const row& r : rows) {
        std::ostringstream out;
        // A result of false must come with an empty stream, so a refused formula leaves no partial
        // text behind.
        EXPECT_EQ(r.node.getp()->write_formula(out, writer), r.complete) << r.text;
        EXPECT_EQ(out.str(), r.text);
    }
}

TEST(reduction_parameter, a_copy_shares_free_parameters_and_copies_expressions) {
    auto p = free_at("p", 2.0);
    const auto q = free_at("q", 3.0);
    // The three operands cover the cases a copy tells apart: a free parameter, an expression over
    // parameters and an empty handle.
    const auto source = reduction<en::variance_parameter_h>({p, make_plus_parameter(p, q), parameter_t()});
    const parameter_t copy(ulvane::core::deep_copy, source);
    // A dynamic_cast to a reference throws std::bad_cast on a mismatch, so these lines also check
    // that the copy has the same class as its source.
    const auto& source_list = dynamic_cast<const en::variance_parameter_h<parameter_t>&>(*source.getp()).args();
    const auto& copy_list = dynamic_cast<const en::variance_parameter_h<parameter_t>&>(*copy.getp()).args();
    ASSERT_EQ(copy_list.size(), 3u);
    // Equal hash integers mean that both handles refer to one handler: the free parameter is
    // shared, while the expression below gets a new one.
    EXPECT_EQ(copy_list[0].get_hash_int(), source_list[0].get_hash_int());
    EXPECT_NE(copy_list[1].get_hash_int(), source_list[1].get_hash_int());
    EXPECT_TRUE(copy_list[2].empty());

    // With p = 2 and q = 3 the sum is 2 + (2 + 3) = 7. Setting p to -1 gives -1 + (-1 + 3) = 1, so
    // the copied expression still reads the original p.
    const parameter_t sum(ulvane::core::deep_copy, reduction<en::sum_parameter_h>({p, make_plus_parameter(p, q)}));
    EXPECT_EQ(sum.getp()->get_value(), 7.0);
    set_raw(p, -1.0);
    EXPECT_EQ(sum.getp()->get_value(), 1.0);
}

TEST(reduction_parameter, a_reduction_follows_its_operands_events) {
    auto p = free_at("p", 2.0);
    const auto sum = reduction<en::sum_parameter_h>({p, free_at("q", 1.0)});
    event_log log(sum);
    set_raw(p, 5.0);
    // One change of an operand reaches the sum as exactly one event, and the value read afterwards
    // is 5 + 1 = 6.
    EXPECT_EQ(log.events, std::vector<int>{101});
    EXPECT_EQ(sum.getp()->get_value(), 6.0);
}

// After the version of parameter_t: the named pointer record with the versions of the node's
// class, the list holder, abc_math_parameter_h and abc_parameter_i, the interface flag, the u64
// count, then the elements, a constant shared by two of them written once.
TEST(reduction_parameter, a_record_byte_for_byte) {
    using namespace archive_bytes;
    // The classes are registered before anything is written, because the record names the concrete
    // class of each node.
    en::register_setting_classes();
    en::register_constraint_classes();
    en::register_parameter_classes();
    const auto a = parameter_t::make_from_value(1.5), b = parameter_t::make_from_value(2.5);
    const auto sum = reduction<en::sum_parameter_h>({a, a, b});
    const std::string written =
        write([&](output_archive_t& ar) { ulvane::core::serialization::save_parameter_t(ar, sum); });
    // Copies the eight bytes of the double as they lie in memory.
    const auto f64 = [](double v) { return bytes(std::string(reinterpret_cast<const char*>(&v), 8)); };
    const bytes_t flag = {1};
    // The first use of a constant carries an id with the top bit set and its contents; the second
    // use of a is the bare id 2. The other constant gets id 3 and repeats the class name, but not
    // the version that followed the first value_handler.
    EXPECT_EQ(hex(written), hex(as_string(cat({
                                u32(0),
                                u32(0x80000001),
                                text("sum_parameter_handler"),
                                u32(0),
                                u32(0),
                                u32(0),
                                u32(0),
                                flag,
                                u64(3),
                                u32(0x80000002),
                                text("value_handler"),
                                u32(0),
                                flag,
                                f64(1.5),
                                u32(2),
                                u32(0x80000003),
                                text("value_handler"),
                                flag,
                                f64(2.5),
                            }))));
    const parameter_t back = loaded<parameter_t>(written);
    EXPECT_EQ(back.getp()->get_value(), 5.5);
    const auto& list = dynamic_cast<const en::sum_parameter_h<parameter_t>&>(*back.getp()).args();
    ASSERT_EQ(list.size(), 3u);
    // Loading restores the sharing and not just equal numbers: the first two operands are one
    // handler again.
    EXPECT_EQ(list[0].get_hash_int(), list[1].get_hash_int());
}

}  // namespace
