#include "ulvane/core/entities/variable_t.h"

#include <gtest/gtest.h>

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

}  // namespace
