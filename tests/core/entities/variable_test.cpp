#include "ulvane/core/entities/variable_t.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

using ulvane::core::variable_t;

TEST(variable, same_name_is_not_the_same_variable) {
    const variable_t a("x"), b("x");
    EXPECT_FALSE(a.same_as(b));
    EXPECT_TRUE(a.visible());
    EXPECT_EQ(a.value(), 0.0);
}

TEST(variable, copies_share_the_cell) {
    const variable_t x("x");
    variable_t copy = x;
    copy.set_name("renamed");
    copy.set_value(2.5);
    EXPECT_TRUE(copy.same_as(x));
    EXPECT_EQ(x.value(), 2.5);
    EXPECT_EQ(x.name(), "x");
}

TEST(variable, assignment_takes_name_cell_and_visibility) {
    variable_t hidden("__wi_tau");
    hidden.set_visible(false);
    variable_t target("q");
    target = hidden;
    EXPECT_TRUE(target.same_as(hidden));
    EXPECT_FALSE(target.visible());
    EXPECT_EQ(target.name(), "__wi_tau");
}

// Cells made one after another, as a functor's worker copies make theirs, never share a
// 128-byte block, so that threads writing their own cells do not share cache lines.
TEST(variable, cells_made_in_a_row_have_blocks_of_their_own) {
    std::vector<variable_t> fresh;
    for (int i = 0; i < 8; ++i) fresh.emplace_back("x");
    std::set<std::uintptr_t> blocks;
    for (const variable_t& v : fresh) {
        const auto address = reinterpret_cast<std::uintptr_t>(v.identity());
        EXPECT_EQ(address % 128, 0u);
        blocks.insert(address / 128);
    }
    EXPECT_EQ(blocks.size(), fresh.size());
}

}  // namespace
