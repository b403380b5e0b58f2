/*
 * Feeds short sequences with known behaviour into an extrapolation table and checks the estimate,
 * the error and the state that a step leaves. Terms go in through append; a step then works from
 * the newest ones towards the limit and rewrites the table as it goes, so the order of appends and
 * steps matters. The cases run from an empty table to a full one of 50, past which the oldest
 * entry gives way, and on to larger counts set by hand.
 */
#include "ulvane/core/integration/extrapolation_table_t.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using namespace ulvane::core::integration;

struct step {
    double result, abserr;
};

step extrapolate(extrapolation_table_t& table) {
    step s{};
    extrapolate_epsilon(table, s.result, s.abserr);
    return s;
}

TEST(extrapolate_epsilon, alternating_harmonic_series_reaches_ln2) {
    extrapolation_table_t table;
    double partial = 0.0;
    std::vector<step> steps;
    for (int k = 1; k <= 14; ++k) {
        partial += (k % 2 == 1 ? 1.0 : -1.0) / k;
        table.append(partial);
        steps.push_back(extrapolate(table));
    }
    const double ln2 = std::log(2.0);
    EXPECT_NEAR(steps.back().result, ln2, 3e-11);
    // The 14-term sum is low by about 0.034, so the accuracy above comes from the extrapolation
    // and not from the terms.
    EXPECT_GT(std::fabs(partial - ln2), 0.03);  // the newest partial sum alone is far off
    // Calls 3 to 5 are the first three to reach the error estimate: DBL_MAX, then finite.
    for (int call = 0; call < 5; ++call) EXPECT_EQ(steps[call].abserr, DBL_MAX) << call;
    for (int call = 5; call < 14; ++call) EXPECT_LT(steps[call].abserr, DBL_MAX) << call;
    EXPECT_GE(steps.back().abserr, std::fabs(steps.back().result - ln2));
}

TEST(extrapolate_epsilon, one_or_two_entries_give_the_newest_unchanged) {
    extrapolation_table_t table;
    table.append(3.0);
    const step one = extrapolate(table);
    EXPECT_EQ(one.result, 3.0);
    EXPECT_EQ(one.abserr, DBL_MAX);
    table.append(2.5);
    const step two = extrapolate(table);
    EXPECT_EQ(two.result, 2.5);
    EXPECT_EQ(two.abserr, DBL_MAX);
    EXPECT_EQ(table.n, 2u);
    // nres stays 0, so calls with one or two entries don't count towards the three that must pass
    // before an error turns finite.
    EXPECT_EQ(table.nres, 0u);
    EXPECT_EQ(table.rlist2[0], 3.0);
}

TEST(extrapolate_epsilon, three_equal_entries_are_taken_as_converged) {
    extrapolation_table_t table;
    for (int i = 0; i < 3; ++i) table.append(0.75);
    const step s = extrapolate(table);
    EXPECT_EQ(s.result, 0.75);
    // With no spread between the entries the error falls back to a rounding floor, 5 epsilon times
    // the value, and not to 0.
    EXPECT_EQ(s.abserr, 5.0 * DBL_EPSILON * 0.75);
    EXPECT_EQ(table.n, 3u);
    EXPECT_EQ(table.nres, 0u);
    // The newest slot now holds a working value although n is still 3, so the slots can't be read
    // back as the terms appended.
    EXPECT_EQ(table.rlist2[2], DBL_MAX);
}

TEST(extrapolate_epsilon, empty_table_gives_zero_with_no_accuracy) {
    extrapolation_table_t table;
    const step s = extrapolate(table);
    EXPECT_EQ(s.result, 0.0);
    EXPECT_EQ(s.abserr, DBL_MAX);
    EXPECT_EQ(table.n, 0u);
}

double slow_sequence(int k) { return 1.0 + 1.0 / k; }

TEST(extrapolate_epsilon, append_keeps_the_fifty_newest_entries) {
    extrapolation_table_t table;
    for (int k = 1; k <= 60; ++k) {
        table.append(slow_sequence(k));
        EXPECT_LE(table.n, extrapolation_table_t::max_entries);
    }
    EXPECT_EQ(table.n, 50u);
    // 60 appends drop the 10 oldest, so slot 0 holds term 11. The terms all differ, which lets a
    // value identify its term.
    EXPECT_EQ(table.rlist2[0], slow_sequence(11));
    EXPECT_EQ(table.rlist2[49], slow_sequence(60));
}

// A count above 50, set by hand, is cut to the newest 50 entries the 52 slots hold; the
// step then matches that of a table holding just those.
TEST(extrapolate_epsilon, over_long_table_is_cut_to_its_newest_entries) {
    struct row {
        std::size_t n;
        int first, last;  // the terms that remain
    };
    // A count of 51 drops term 1 alone; 1000 is first held to the 52 slots that exist, so it ends
    // like 52, with terms 3 to 52.
    for (const row& r : {row{51, 2, 51}, row{52, 3, 52}, row{1000, 3, 52}}) {
        extrapolation_table_t over_long;
        for (int k = 1; k <= 52; ++k) over_long.rlist2[k - 1] = slow_sequence(k);
        over_long.n = r.n;
        extrapolation_table_t cut;
        for (int k = r.first; k <= r.last; ++k) cut.append(slow_sequence(k));
        const step a = extrapolate(over_long);
        const step b = extrapolate(cut);
        EXPECT_EQ(a.result, b.result) << r.n;
        EXPECT_EQ(a.abserr, b.abserr) << r.n;
        EXPECT_EQ(over_long.n, cut.n) << r.n;
        EXPECT_LE(over_long.n, 49u) << r.n;
    }
}

// A step that finds convergence returns before shortening the table, so a full table can
// stay full; the next estimate must still fit.
TEST(extrapolate_epsilon, converged_full_table_takes_another_estimate) {
    extrapolation_table_t table;
    for (int k = 1; k <= 47; ++k) table.append(slow_sequence(k));
    for (int k = 0; k < 3; ++k) table.append(2.0);
    ASSERT_EQ(table.n, 50u);
    EXPECT_EQ(extrapolate(table).result, 2.0);
    EXPECT_EQ(table.n, 50u);
    table.append(2.0);
    EXPECT_EQ(table.n, 50u);
    EXPECT_EQ(table.rlist2[49], 2.0);
    const step next = extrapolate(table);
    EXPECT_EQ(next.result, 2.0);
    EXPECT_LE(table.n, 50u);
}

TEST(extrapolate_epsilon, full_table_keeps_forty_nine_entries) {
    extrapolation_table_t table;
    for (int k = 1; k <= 50; ++k) table.append(1.0 + 1.0 / (k * k));
    extrapolate(table);
    // An ordinary step on 50 entries leaves 49, so the next append fits without dropping one.
    EXPECT_EQ(table.n, 49u);
}

}  // namespace
