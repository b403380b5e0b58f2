/*
 * Checks the bookkeeping that tells which members of a group must be evaluated again. Collecting
 * assigns a bit to each distinct variable cell and gives every member a mask of the cells it
 * reads. Preparing a block compares the columns, writes the constant ones into their cells and
 * returns the bits of those that vary; the runs then split the block into stretches of equal
 * values. Remembered cell values serve the same purpose between evaluations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/member_variables.h"

namespace {

using ulvane::core::variable_t;
using ulvane::core::functor::evaluation_block;
using ulvane::core::functor::member_variables;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The list of members that read these variables, member j the variables of reads[j].
void collect(member_variables& read, std::vector<std::vector<variable_t>> reads) {
    // The callback runs with a member index j and reports that member's variables one by one
    // through add. A member without variables reports nothing and gets mask 0.
    read.collect(reads.size(), [&](std::size_t j, const member_variables::visitor_type& add) {
        for (variable_t& variable : reads[j]) add(variable);
    });
}

// A block of the columns of variables a and b; c is not listed.
struct fixture {
    variable_t a{"a"}, b{"b"}, c{"c"};
    std::vector<variable_t> listed{a, b};
    std::vector<double> column_a, column_b;
    std::vector<const double*> columns;
    member_variables read;

    fixture(std::vector<double> values_a, std::vector<double> values_b)
        : column_a(std::move(values_a)), column_b(std::move(values_b)) {
        // Set here because the pointers refer to the vectors the fixture now owns. The columns
        // must stay in the order of the listed variables.
        columns = {column_a.data(), column_b.data()};
    }
    // The block only points into the fixture, which must outlive it.
    evaluation_block block() const { return {column_a.size(), listed.data(), columns.data(), listed.size()}; }

    // The runs as [first, count) with the cells' values at each call.
    std::vector<std::vector<double>> runs() {
        // Needs a prepared block. The cells are read inside the callback because the next run
        // overwrites them.
        std::vector<std::vector<double>> seen;
        read.for_each_run(column_a.size(), [&](std::size_t first, std::size_t count) {
            seen.push_back({static_cast<double>(first), static_cast<double>(count), a.value(), b.value()});
        });
        return seen;
    }
};

TEST(member_variables, the_block_lists_what_varies_and_sets_the_cells_of_what_does_not) {
    fixture f({1.0, 1.0, 1.0, 1.0}, {2.0, 3.0, 3.0, 2.0});
    // A copy of a shares its cell; c is listed but has no column.
    collect(f.read, {{f.a, f.c, variable_t(f.a)}, {f.b}, {}});
    ASSERT_EQ(f.read.variables().size(), 3u);
    // Bits follow the order of first reading: a is 1, c is 2 and b is 4. The copy of a adds no
    // bit, so the first member has 1 + 2 = 3.
    EXPECT_EQ(f.read.mask(0), 3u);
    EXPECT_EQ(f.read.mask(1), 4u);
    EXPECT_EQ(f.read.mask(2), 0u);
    f.c.set_value(7.0);
    // Only b varies over the block, hence its bit 4.
    EXPECT_EQ(f.read.prepare_block(f.block()), 4u);
    EXPECT_EQ(f.a.value(), 1.0) << "a keeps one value over the block";
    EXPECT_EQ(f.c.value(), 7.0) << "c is not listed";
    // Rows are first, count, a, b. The value 2 comes back in the last row but starts a new run,
    // since only neighbours are joined.
    const std::vector<std::vector<double>> expected{{0, 1, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2}};
    EXPECT_EQ(f.runs(), expected);
}

TEST(member_variables, a_visit_replaces_a_listed_cell_when_it_gives_one_another_and_changes_nothing_asked) {
    variable_t a("a"), b("b"), c("c"), d("d");
    member_variables read;
    collect(read, {{a}, {b}});
    const auto replacing = [](const variable_t& old, const variable_t& replacement) {
        return [old, replacement](variable_t& visited) {
            if (visited.same_as(old)) visited = replacement;
        };
    };
    EXPECT_TRUE(read.replaced_by(replacing(b, d)));
    EXPECT_FALSE(read.replaced_by(replacing(c, d))) << "c is not listed";
    EXPECT_FALSE(read.replaced_by(replacing(a, variable_t(a)))) << "the same cell";
    // The visitor changes a property of the variable but leaves the cell in place, so this is not
    // a replacement. The last check shows that the listed variable was not touched either.
    EXPECT_FALSE(read.replaced_by([](variable_t& visited) { visited.set_visible(false); })) << "not a cell";
    EXPECT_TRUE(read.variables()[1].same_as(b)) << "the list is left as it was";
    EXPECT_TRUE(read.variables()[0].visible());
}

// With == the two NaN rows would split and 0.0 would join -0.0. By bits the five rows fall into
// runs of 2, 1 and 2.
TEST(member_variables, runs_break_on_bits_so_nans_join_and_signed_zeros_part) {
    fixture f({nan, nan, 0.0, -0.0, -0.0}, {5.0, 5.0, 5.0, 5.0, 5.0});
    collect(f.read, {{f.a, f.b}});
    EXPECT_EQ(f.read.prepare_block(f.block()), 1u);
    const std::vector<std::vector<double>> runs = f.runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0][1], 2.0);
    EXPECT_TRUE(std::isnan(runs[0][2]));
    EXPECT_EQ(runs[1], (std::vector<double>{2, 1, 0.0, 5}));
    EXPECT_FALSE(std::signbit(runs[1][2]));
    EXPECT_EQ(runs[2][1], 2.0);
    EXPECT_TRUE(std::signbit(runs[2][2]));
}

TEST(member_variables, past_63_variables_share_the_last_bit) {
    std::vector<variable_t> many;
    for (int i = 0; i < 70; ++i) many.emplace_back(std::to_string(i));
    std::vector<std::vector<variable_t>> reads;
    for (const variable_t& variable : many) reads.push_back({variable});
    // Reads a cell already listed, so the list grows only by "new", from 70 to 71 variables.
    reads.push_back({variable_t(many[68])});
    reads.push_back({variable_t("new")});
    member_variables read;
    collect(read, reads);
    // Variables 0 to 62 have a bit of their own; 63 and later share bit 63, so a change in one
    // marks the readers of all of them.
    for (std::size_t i = 0; i < 70; ++i) EXPECT_EQ(read.mask(i), std::uint64_t{1} << std::min<std::size_t>(i, 63)) << i;
    EXPECT_EQ(read.mask(70), std::uint64_t{1} << 63);
    EXPECT_EQ(read.mask(71), std::uint64_t{1} << 63) << "a new variable";
    EXPECT_EQ(read.variables().size(), 71u);
}

TEST(member_variables, a_cell_written_since_the_values_were_remembered_is_a_change) {
    variable_t t("T");
    member_variables read;
    collect(read, {{t}});
    EXPECT_TRUE(read.values_changed()) << "nothing remembered yet";
    t.set_value(2.0);
    read.remember_values();
    EXPECT_FALSE(read.values_changed());
    t.set_value(3.0);
    EXPECT_TRUE(read.values_changed());
    // Back to the remembered 2: values are compared, so writing the same number again is no
    // change.
    t.set_value(2.0);
    EXPECT_FALSE(read.values_changed());
}

}  // namespace
