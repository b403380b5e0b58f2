// The cooling schedules of simulated annealing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ulvane/core/optimizer/temperature_schedule.h"

namespace {

using ulvane::core::optimizer::next_temperature;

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

}  // namespace
