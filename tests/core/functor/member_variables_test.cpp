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

// A block of the columns of variables a and b; c is not listed.
struct fixture {
    variable_t a{"a"}, b{"b"}, c{"c"};
    std::vector<variable_t> listed{a, b};
    std::vector<double> column_a, column_b;
    std::vector<const double*> columns;
    member_variables read;

    fixture(std::vector<double> values_a, std::vector<double> values_b)
        : column_a(std::move(values_a)), column_b(std::move(values_b)) {
        columns = {column_a.data(), column_b.data()};
        read.clear();
    }
    evaluation_block block() const { return {column_a.size(), listed.data(), columns.data(), listed.size()}; }

    // The runs as [first, count) with the cells' values at each call.
    std::vector<std::vector<double>> runs() {
        std::vector<std::vector<double>> seen;
        read.for_each_run(column_a.size(), [&](std::size_t first, std::size_t count) {
            seen.push_back({static_cast<double>(first), static_cast<double>(count), a.value(), b.value()});
        });
        return seen;
    }
};

TEST(member_variables, the_block_lists_what_varies_and_sets_the_cells_of_what_does_not) {
    fixture f({1.0, 1.0, 1.0, 1.0}, {2.0, 3.0, 3.0, 2.0});
    EXPECT_EQ(f.read.add(f.a), 1u);
    EXPECT_EQ(f.read.add(f.c), 2u);
    EXPECT_EQ(f.read.add(variable_t(f.a)), 1u) << "a copy shares the cell";
    EXPECT_EQ(f.read.add(f.b), 4u);
    f.c.set_value(7.0);
    EXPECT_EQ(f.read.varying_over(f.block()), 4u);
    EXPECT_EQ(f.a.value(), 1.0) << "a keeps one value over the block";
    EXPECT_EQ(f.c.value(), 7.0) << "c is not listed";
    const std::vector<std::vector<double>> expected{{0, 1, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2}};
    EXPECT_EQ(f.runs(), expected);
}

TEST(member_variables, runs_break_on_bits_so_nans_join_and_signed_zeros_part) {
    fixture f({nan, nan, 0.0, -0.0, -0.0}, {5.0, 5.0, 5.0, 5.0, 5.0});
    f.read.add(f.a);
    f.read.add(f.b);
    EXPECT_EQ(f.read.varying_over(f.block()), 1u);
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
    member_variables read;
    read.clear();
    std::vector<variable_t> many;
    for (int i = 0; i < 70; ++i) many.emplace_back(std::to_string(i));
    for (int i = 0; i < 70; ++i) EXPECT_EQ(read.add(many[i]), std::uint64_t{1} << std::min(i, 63)) << i;
    EXPECT_EQ(read.add(variable_t(many[68])), std::uint64_t{1} << 63);
    EXPECT_EQ(read.add(variable_t()), std::uint64_t{1} << 63) << "a new variable";
}

TEST(member_variables, a_cell_written_since_the_values_were_remembered_is_a_change) {
    variable_t t("T");
    member_variables read;
    read.clear();
    read.add(t);
    EXPECT_TRUE(read.values_changed()) << "nothing remembered yet";
    t.set_value(2.0);
    read.remember_values();
    EXPECT_FALSE(read.values_changed());
    t.set_value(3.0);
    EXPECT_TRUE(read.values_changed());
    t.set_value(2.0);
    EXPECT_FALSE(read.values_changed());
}

}  // namespace
