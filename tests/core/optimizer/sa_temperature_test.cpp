// The cooling schedules of simulated annealing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ulvane/core/optimizer/temperature_schedule.h"

namespace {

using ulvane::core::optimizer::next_temperature;
using ulvane::core::optimizer::temperature_stays_above;

struct schedule_case {
    std::string schedule;
    double T0, b;
    std::uint64_t k, kmax;
    double Tmin;
    std::uint64_t accepted, rejected;
    double current;
    double expected;
};

TEST(next_temperature, schedules) {
    const std::vector<schedule_case> cases{
        {"exponential", 10.0, 0.5, 3, 100, 0.1, 0, 0, 7.0, 1.25},
        {"linear", 10.0, 0.5, 2, 4, 1.0, 0, 0, 7.0, 5.5},
        {"linear", 10.0, 0.5, 4, 4, 1.0, 0, 0, 7.0, 1.0},
        {"logarithmic", 10.0, 0.5, 1, 4, 1.0, 0, 0, 7.0, 10.0 / std::log(3.0)},
        // Adaptive: the current temperature times a factor chosen by the acceptance ratio.
        {"adaptive", 10.0, 0.9, 1, 4, 1.0, 6, 4, 8.0, 8.0 * 0.95 * 0.9},
        {"adaptive", 10.0, 0.9, 1, 4, 1.0, 5, 5, 8.0, 8.0 * 0.9},
        {"adaptive", 10.0, 0.9, 1, 4, 1.0, 1, 4, 8.0, 8.0 * 0.9},
        {"adaptive", 10.0, 0.9, 1, 4, 1.0, 1, 9, 8.0, 8.0 * 0.945},
        {"adaptive", 10.0, 0.99, 1, 4, 1.0, 0, 9, 8.0, 8.0 * 0.999},
        {"adaptive", 10.0, 0.9, 1, 4, 1.0, 0, 0, 8.0, 8.0 * 0.9},
        // Names are exact: anything else cools exponentially.
        {"Linear", 10.0, 0.5, 2, 4, 1.0, 0, 0, 7.0, 2.5},
        {"", 10.0, 0.5, 1, 4, 1.0, 0, 0, 7.0, 5.0},
    };
    for (const schedule_case& c : cases)
        EXPECT_DOUBLE_EQ(
            next_temperature(c.schedule, c.T0, c.b, c.k, c.kmax, c.Tmin, c.accepted, c.rejected, c.current), c.expected)
            << "\"" << c.schedule << "\" k " << c.k << " accepted " << c.accepted << " rejected " << c.rejected;
}

// Products T f f ... rounded at each step: they stop where a product rounds back to its operand.
double last_product(double T, double f) {
    for (double next = T * f; next != T; next = T * f) T = next;
    return T;
}

// Rounding stops products by factors above 1/2 at a positive subnormal; by 1/2 or less they reach
// 0. The floors of the adaptive schedule rest on this.
TEST(temperature_stays_above, products_stop_above_0_for_factors_above_one_half) {
    for (const double f : {0.9025, 0.999, 0.51}) {
        EXPECT_GT(last_product(100.0, f), 0.0) << f;
        EXPECT_LT(last_product(100.0, f), std::numeric_limits<double>::min()) << f;
    }
    for (const double f : {0.5, 0.475, 0.1}) EXPECT_EQ(last_product(100.0, f), 0.0) << f;
}

// Over the levels a limit of -1 reads as, 2^64 - 1, none of them reached. A start at 100.
TEST(temperature_stays_above, schedules_without_a_level_limit) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* schedule;
        double T0, b, Tmin;
        bool moves, stays;
    } cases[] = {
        // 100 b^k: never below 100 for b >= 1; pow reaches 0 for 0 <= b < 1; for negative b the
        // first level is lowest, unless odd powers below -1 run to -inf. NaN ends a run.
        {"exponential", 100, 1.0, 1e-8, true, true},
        {"exponential", 100, 1.5, 1e-8, true, true},
        {"exponential", 100, 0.95, 1e-8, true, false},
        {"exponential", 100, 0.95, 0.0, true, false},
        {"exponential", 100, 0.95, -1.0, true, true},
        {"exponential", 100, 0.0, 0.0, true, false},
        {"exponential", 100, -0.5, -60, true, true},
        {"exponential", 100, -0.5, -40, true, false},
        {"exponential", 100, -1.0, -100, true, false},
        {"exponential", 100, -2.0, -1e300, true, false},
        {"exponential", 100, nan, 1e-8, true, false},
        {"exponential", inf, 0.5, 1e-8, true, false},
        {"exponential", inf, 1.0, 1e-8, true, true},
        {"Adaptive", 100, 1.0, 1e-8, false, true},
        // A start at or below the floor ends at once.
        {"exponential", 1e-9, 1.0, 1e-8, true, false},
        {"exponential", nan, 1.0, 1e-8, true, false},
        // Linear falls (100 - Tmin) / (2^64 - 1) a level; unless that is not finite it arrives
        // only at the last level.
        {"linear", 100, 0.95, 1e-8, true, true},
        {"linear", inf, 0.95, 1e-8, true, false},
        {"linear", 100, 0.95, -inf, true, false},
        // Logarithmic: never below 100 / ln(2^64) = 2.2542.
        {"logarithmic", 100, 0.95, 2.25, true, true},
        {"logarithmic", 100, 0.95, 2.26, true, false},
        {"logarithmic", inf, 0.95, 1e300, true, true},
        // Adaptive: 0.95 b, b or min(1.05 b, 0.999) as the levels' acceptance decides; only b
        // without moves.
        {"adaptive", 100, 0.95, 1e-8, true, false},
        {"adaptive", 100, 0.95, 0.0, true, true},
        {"adaptive", 100, 0.5, 0.0, true, false},
        {"adaptive", 100, 1.2, 1e-8, true, false},
        {"adaptive", 100, 1.0, 1e-8, false, true},
        {"adaptive", 100, 0.9, 1e-8, false, false},
        {"adaptive", 100, 0.0, 0.0, true, false},
        {"adaptive", 100, 0.0, -1.0, true, true},
        {"adaptive", inf, 0.95, 1e-8, true, true},
        {"adaptive", 100, nan, 1e-8, true, false},
        // Negative factors: the first level lowest, 100 x 1.05 b with moves, unless a magnitude
        // above 1 lets the odd levels run to -inf.
        {"adaptive", 100, -0.5, -60, true, true},
        {"adaptive", 100, -0.5, -51, true, false},
        {"adaptive", 100, -0.5, -51, false, true},
        {"adaptive", 100, -0.96, -1e300, true, false},
        {"adaptive", 100, -0.96, -1e300, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(temperature_stays_above(c.schedule, c.T0, c.b, c.Tmin, UINT64_MAX, c.moves), c.stays)
            << '"' << c.schedule << "\" T0 " << c.T0 << " b " << c.b << " Tmin " << c.Tmin << " moves " << c.moves;
}

}  // namespace
