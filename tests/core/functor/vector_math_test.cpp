// The vector functions of the block path, on every instruction set the dispatcher can choose that
// this processor runs, against the point path (the standard functions): within 8 ulp with the
// same NaN, infinity and signed-zero class, and each element's bits those of its argument alone,
// whatever its neighbours, its lane and the array's length.
#include "ulvane/core/functor/vector_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/functor/block_contract.h"
#include "ulvane/core/functor/vector_math_table.h"

namespace {

namespace vm = ulvane::core::functor::vector_math;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double below(double x) { return std::nextafter(x, -inf); }
double above(double x) { return std::nextafter(x, inf); }

using block_contract::within_contract;

std::string text(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// A function of the table over an array, and its value on the point path.
struct function_row {
    std::string name;
    void (*apply)(const vm::function_table&, std::size_t, const double*, double*);
    double (*point)(double);
};

std::vector<function_row> function_rows() {
    std::vector<function_row> rows = {
#define ULVANE_TEST_ROW(name, sleef, accuracy)                                                               \
    {#name, [](const vm::function_table& t, std::size_t n, const double* x, double* y) { t.name(n, x, y); }, \
     [](double x) { return std::name(x); }},
        ULVANE_VECTOR_FUNCTIONS(ULVANE_TEST_ROW)
#undef ULVANE_TEST_ROW
    };
    rows.push_back({"sincos (sine)",
                    [](const vm::function_table& t, std::size_t n, const double* x, double* y) {
                        std::vector<double> c(n);
                        t.sincos(n, x, y, c.data());
                    },
                    [](double x) { return std::sin(x); }});
    rows.push_back({"sincos (cosine)",
                    [](const vm::function_table& t, std::size_t n, const double* x, double* y) {
                        std::vector<double> s(n);
                        t.sincos(n, x, s.data(), y);
                    },
                    [](double x) { return std::cos(x); }});
    rows.push_back({"sinc",
                    [](const vm::function_table& t, std::size_t n, const double* x, double* y) { t.sinc(n, x, y); },
                    [](double x) { return std::fabs(x) <= 0x1p-52 ? 1.0 : std::sin(x) / x; }});
    return rows;
}

// The magnitude classes, then each function's thresholds of overflow and reduction, either side.
std::vector<double> probes() {
    const double ln_max = std::log(DBL_MAX), sqrt_max = std::sqrt(DBL_MAX);
    std::vector<double> x = {0.0, -0.0, 5e-324, -5e-324, below(DBL_MIN), DBL_MIN, 1.0, -1.0, 1e15, -1e15, 1e300, -1e300,
                             DBL_MAX, -DBL_MAX, inf, -inf, nan,
                             // The reductions of sin, cos and tan: 15, 1e14, and where a vector skips
                             // its lanes' own, [16, 2^46); then arguments whose value a plain reduction
                             // beside 1e15 changes (cos, tan, sin, sincos' sine, its cosine).
                             below(15.0), 15.0, below(16.0), 16.0, below(0x1p46), 0x1p46, below(1e14), 1e14, -1e14,
                             6.4133626968177324e-08, -18.104191162145391, -132000624.0, 175.32682800292969,
                             -53978931200.0,
                             // exp: where SLEEF's overflowed, ln(DBL_MAX), the subnormals and zero.
                             709.78, 709.78271114955742, above(709.78271114955742), 709.7827128, below(ln_max), ln_max,
                             above(ln_max), -708.39641853226408, -745.13321910194110, -745.2, -1000.0, -1001.0,
                             // asinh and acosh: 2^511, sqrt(DBL_MAX).
                             below(0x1p511), 0x1p511, below(sqrt_max), sqrt_max, above(sqrt_max), -above(sqrt_max),
                             // The domain edges of asin, acos, atanh, acosh and log, erf and tanh saturating.
                             below(1.0), above(1.0), -above(1.0), 6.0, 26.5, 27.3, -6.0, 19.1, 1e-300};
    return x;
}

// Neighbours of every magnitude class, the middle range of the trigonometric reductions among them.
const double neighbours[] = {0.0, 5e-324, 1.0, 20.0, 1e15, 1e300, -1e300, inf, nan};

std::vector<const vm::function_table*> runnable_tables() {
    std::vector<const vm::function_table*> tables;
    for (const vm::function_table* t : vm::tables_by_preference)
        if (t->runs_here()) tables.push_back(t);
    return tables;
}

TEST(vector_math, every_instruction_set_meets_the_point_path_and_gives_each_element_its_own_bits) {
    const std::vector<double> x = probes();
    // A whole vector of either width and a tail: the first and last lanes of each.
    constexpr std::size_t length = 11;
    const std::size_t places[] = {0, 3, 4, 7, 8, 10};
    std::vector<double> in(length), out(length);
    for (const vm::function_table* table : runnable_tables()) {
        for (const function_row& row : function_rows()) {
            for (const double probe : x) {
                const std::string where = std::string(table->instruction_set) + " " + row.name + " at " + text(probe);
                double alone;
                row.apply(*table, 1, &probe, &alone);
                EXPECT_TRUE(within_contract(alone, row.point(probe))) << where;
                for (const double neighbour : neighbours) {
                    for (const std::size_t k : places) {
                        std::fill(in.begin(), in.end(), neighbour);
                        in[k] = probe;
                        row.apply(*table, length, in.data(), out.data());
                        EXPECT_TRUE(same_bits(out[k], alone)) << where << " beside " << neighbour << " in place " << k
                                                              << ": " << out[k] << " vs " << alone;
                    }
                }
            }
        }
    }
}

// Where the vector code computes what SLEEF's own overflow or flush, and where expm1 would if it
// did as exp: across the whole range, on an array at once.
TEST(vector_math, the_mended_edges_meet_the_point_path_across_their_ranges) {
    std::vector<double> high_exp, huge, subnormal;
    // 709.7827 to 709.782715, past ln(DBL_MAX) = 709.7827128934, by steps of 1e-9.
    for (int k = 0; k <= 15000; ++k) high_exp.push_back(709.7827 + 1e-9 * k);
    for (double x = 0x1p500; x < DBL_MAX / 1.05; x *= 1.05) {
        huge.push_back(x);
        huge.push_back(-x);
    }
    for (double x = 5e-324; x < DBL_MIN; x = x * 1.05 + 5e-324) {
        subnormal.push_back(x);
        subnormal.push_back(-x);
    }
    const std::vector<function_row> rows = function_rows();
    const auto row = [&](const std::string& name) {
        for (const function_row& r : rows)
            if (r.name == name) return r;
        throw std::invalid_argument("no function " + name);
    };
    const std::pair<function_row, const std::vector<double>*> ranges[] = {
        {row("exp"), &high_exp}, {row("expm1"), &high_exp}, {row("asinh"), &huge},
        {row("acosh"), &huge},   {row("tan"), &subnormal},  {row("asinh"), &subnormal}};
    for (const vm::function_table* table : runnable_tables()) {
        for (const auto& [function, x] : ranges) {
            std::vector<double> y(x->size());
            function.apply(*table, x->size(), x->data(), y.data());
            for (std::size_t k = 0; k < x->size(); ++k)
                EXPECT_TRUE(within_contract(y[k], function.point((*x)[k])))
                    << table->instruction_set << " " << function.name << " at " << text((*x)[k]);
        }
    }
}

TEST(vector_math, the_dispatcher_runs_the_first_table_this_processor_runs) {
    EXPECT_STREQ(vm::instruction_set(), runnable_tables().front()->instruction_set);
    EXPECT_TRUE(vm::scalar_functions.runs_here());
}

}  // namespace
