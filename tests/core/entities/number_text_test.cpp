// Numbers as messages print them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "ulvane/core/entities/number_text.h"

namespace {

using ulvane::core::fixed_text;
using ulvane::core::shortest_text;

// The sum of 0.1 and 0.2 needs all 17 digits, since 0.3 would read back as another double.
TEST(number_text, the_shortest_text_reads_back_as_the_same_double) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e-8, "1e-08"},
        {242.0, "242"},
        {0.95, "0.95"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortest_text(c.value), c.text);
        // Negative zero compares equal to zero, so its sign is checked by the text alone.
        EXPECT_EQ(std::strtod(c.text, nullptr), c.value) << c.text;
    }
    // NaN is unequal to itself and would fail the table's read-back comparison.
    EXPECT_EQ(shortest_text(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(fixed_text(1e-8), "0.000000");
}

}  // namespace
