/*
 * Checks the bookkeeping behind adaptive bisection: intervals with their results, errors and
 * levels in numbered slots, and m_order, a list of slot numbers that puts the largest error first.
 * A run calls reset_range, then set_initial_result, then append_halves, which replaces the
 * interval in slot m_maxerr by its two halves and updates the order. append_interval instead adds
 * a record at the end without sorting. The tests read the public arrays directly, so they depend
 * on which slot each half lands in.
 */
#include "ulvane/core/integration/integration_workspace_t.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using ulvane::core::integration::integration_workspace_t;

// Returns slot numbers, not errors; count must not exceed the entries already filled.
template <std::size_t Capacity>
std::vector<std::size_t> order_of(const integration_workspace_t<Capacity>& w, std::size_t count) {
    return {w.m_order, w.m_order + count};
}

// [0, 1] with its first estimate, bisected once: the right half carries error 0.3, the left 0.1.
class bisected_workspace : public ::testing::Test {
protected:
    void SetUp() override {
        w.reset_range(0.0, 1.0);
        w.set_initial_result(1.0, 0.5);
        // Each half is passed as lower end, upper end, result and error, the left half first.
        ASSERT_TRUE(w.append_halves(0.0, 0.5, 0.4, 0.1, 0.5, 1.0, 0.6, 0.3));
    }
    integration_workspace_t<1000> w;
};

TEST(integration_workspace, reset_leaves_nothing_in_use) {
    integration_workspace_t<1000> w;
    w.reset_range(-2.0, 3.0);
    // The size is 0 although slot 0 already holds the limits; the interval counts only once it has
    // a result.
    EXPECT_EQ(w.m_size, 0u);
    EXPECT_EQ(w.sum_results(), 0.0);
    EXPECT_EQ(w.m_alist[0], -2.0);
    EXPECT_EQ(w.m_blist[0], 3.0);
}

TEST_F(bisected_workspace, larger_error_keeps_the_parent_slot) {
    EXPECT_EQ(w.m_size, 2u);
    EXPECT_EQ(order_of(w, 2), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(w.m_maxerr, 0u);
    // The right half has the larger error, 0.3 against 0.1, so it takes over slot 0 and the left
    // half goes to the new slot 1.
    EXPECT_EQ(w.m_alist[0], 0.5);
    EXPECT_EQ(w.m_blist[0], 1.0);
    EXPECT_EQ(w.m_elist[0], 0.3);
    EXPECT_EQ(w.m_alist[1], 0.0);
    EXPECT_EQ(w.m_blist[1], 0.5);
    EXPECT_EQ(w.m_level[0], 1u);
    EXPECT_EQ(w.m_level[1], 1u);
    EXPECT_EQ(w.m_maximum_level, 1u);
    EXPECT_DOUBLE_EQ(w.sum_results(), 1.0);
}

// On a tie the left half keeps the slot of its parent and the right half goes to the new one.
TEST(integration_workspace, equal_errors_keep_the_left_half_in_place) {
    integration_workspace_t<1000> w;
    w.reset_range(0.0, 1.0);
    w.set_initial_result(1.0, 0.5);
    w.append_halves(0.0, 0.5, 0.4, 0.2, 0.5, 1.0, 0.6, 0.2);
    EXPECT_EQ(w.m_blist[0], 0.5);
    EXPECT_EQ(w.m_alist[1], 0.5);
    EXPECT_EQ(w.m_blist[1], 1.0);
}

TEST_F(bisected_workspace, reinserted_interval_goes_to_its_sorted_place) {
    struct row {
        double error1, error2;
        std::vector<std::size_t> order;
    };
    const row rows[] = {
        {0.2, 0.05, {0, 1, 2}},   // still the largest: stays on top, the new one below
        {0.2, 0.2, {2, 0, 1}},    // the new interval ties with it: the new one is next
        {0.05, 0.04, {1, 0, 2}},  // smaller than interval 1 now: moves below it
    };
    for (const row& r : rows) {
        // Rebuilds the starting state for each row: slot 0 is [0.5, 1] with error 0.3, slot 1 is
        // [0, 0.5] with error 0.1.
        SetUp();
        w.append_halves(0.5, 0.75, 0.3, r.error1, 0.75, 1.0, 0.3, r.error2);
        EXPECT_EQ(order_of(w, 3), r.order) << r.error1 << " " << r.error2;
        EXPECT_EQ(w.m_maxerr, r.order[0]);
        // The parent was at level 1, so both its halves, in slots 0 and 2, are at level 2.
        EXPECT_EQ(w.m_level[0], 2u);
        EXPECT_EQ(w.m_level[2], 2u);
        EXPECT_EQ(w.m_maximum_level, 2u);
    }
}

TEST(integration_workspace, late_bisections_order_only_the_positions_still_bisectable) {
    // 600 intervals with errors 1000, 999, ...; bisecting the first into two tiny halves
    // gives 601 intervals, of which positions 0 to 1001 - 600 = 401 are kept in order.
    integration_workspace_t<1000> w;
    w.reset_range(0.0, 600.0);
    w.set_initial_result(0.0, 1000.0);
    // The errors fall from 999 to 401 as the slots rise, so the list is in order although
    // append_interval does not sort.
    for (std::size_t i = 1; i < 600; ++i) w.append_interval(i, i + 1.0, 0.0, 1000.0 - i);
    // append_halves bisects the slot in m_maxerr, found at position m_nrmax of the order; both are
    // pointed at the first interval by hand.
    w.m_maxerr = 0;
    w.m_nrmax = 0;
    w.append_halves(0.0, 0.5, 0.0, 0.5, 0.5, 1.0, 0.0, 0.25);
    // Both new errors are below all others, so slot 0 sinks and slots 1 to 400 each move up one
    // position.
    for (std::size_t p = 0; p < 400; ++p) ASSERT_EQ(w.m_order[p], p + 1) << p;
    EXPECT_EQ(w.m_order[400], 0u);
    EXPECT_EQ(w.m_order[401], 600u);  // the entry that stood there is overwritten
    EXPECT_EQ(w.m_order[402], 402u);
    EXPECT_EQ(w.m_maxerr, 1u);
}

TEST(integration_workspace, full_workspace_writes_nothing) {
    integration_workspace_t<4> w;
    w.reset_range(0.0, 1.0);
    w.set_initial_result(1.0, 1.0);
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = w.m_maxerr;
        // The ends are copied before the call because append_halves overwrites the slot of the
        // parent.
        const double a = w.m_alist[k], b = w.m_blist[k], mid = 0.5 * (a + b);
        ASSERT_TRUE(w.append_halves(a, mid, 0.5, 0.5 - 0.1 * i, mid, b, 0.5, 0.4 - 0.1 * i));
    }
    ASSERT_TRUE(w.full());
    const std::vector<double> ends(w.m_alist, w.m_alist + 4), errors(w.m_elist, w.m_elist + 4);
    const std::vector<std::size_t> order = order_of(w, 4);
    // The errors of 9 exceed all stored ones, so a record that slipped in would show up at the
    // front of the order.
    EXPECT_FALSE(w.append_halves(0.0, 0.1, 9.0, 9.0, 0.1, 0.2, 9.0, 9.0));
    EXPECT_FALSE(w.append_interval(5.0, 6.0, 9.0, 9.0));
    EXPECT_EQ(w.m_size, 4u);
    EXPECT_EQ(std::vector<double>(w.m_alist, w.m_alist + 4), ends);
    EXPECT_EQ(std::vector<double>(w.m_elist, w.m_elist + 4), errors);
    EXPECT_EQ(order_of(w, 4), order);
}

TEST(integration_workspace, records_are_appended_in_order_and_summed_left_to_right) {
    integration_workspace_t<8> w;
    w.reset_range(0.0, 0.0);
    // Doubles near 1e16 are 2 apart, so the first 1.0 is lost in rounding while the last one
    // survives.
    const double results[] = {1e16, 1.0, -1e16, 1.0};
    for (std::size_t i = 0; i < 4; ++i) ASSERT_TRUE(w.append_interval(i, i + 1.0, results[i], 0.1 * i));
    EXPECT_EQ(w.m_size, 4u);
    // The errors rise from 0 to 0.3, yet the order stays that of insertion.
    EXPECT_EQ(order_of(w, 4), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(w.m_level[3], 0u);
    // ((1e16 + 1) - 1e16) + 1 = 1, where a pairwise sum would give 0.
    EXPECT_EQ(w.sum_results(), 1.0);
}

}  // namespace
