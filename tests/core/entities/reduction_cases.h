#pragma once

// The values of the reductions, worked out by hand, for the tests of the parameter and the
// functor nodes alike.
#include <limits>
#include <string>
#include <vector>

namespace reduction_cases {

struct case_t {
    std::string kind;
    std::vector<double> args;
    double expected;
};

inline const std::vector<case_t>& cases() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static const std::vector<case_t> all{
        {"sum", {}, 0.0},
        {"sum", {1, 2, 3.5}, 6.5},
        {"product", {}, 1.0},
        {"product", {2, 3, 4}, 24.0},
        {"mean", {}, nan},
        {"mean", {1, 2, 6}, 3.0},
        {"variance", {}, 0.0},
        {"variance", {5}, 0.0},
        {"variance", {1, 2, 3}, 1.0},
        // mean 2.5, squares 2.25 + 0.25 + 0.25 + 2.25 = 5 over 3
        {"variance", {1, 2, 3, 4}, 5.0 / 3.0},
        {"stddev", {1, 2, 3}, 1.0},
        {"stddev", {5}, 0.0},
        // mean 4, squares 4 + 0 + 4 over 2 is 4
        {"stddev", {2, 4, 6}, 2.0},
        {"max", {3, nan, 1}, 3.0},
        {"max", {nan, 3}, nan},
        {"max", {-1, 7, 2}, 7.0},
        {"min", {3, nan, 1}, 1.0},
        {"min", {nan, 3}, nan},
        {"min", {4}, 4.0},
    };
    return all;
}

inline std::string describe(const case_t& c) {
    std::string text = c.kind + "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) text += (i ? ", " : "") + std::to_string(c.args[i]);
    return text + ")";
}

}  // namespace reduction_cases
