// Elementary nodes over a second variable T that runs in the patterns of the differential tests:
// array evaluation against the point path and a node built afresh at each point, parallel
// against serial, the point path against the standard library. T is read through a leaf that
// takes 200 ns a point, so that a few thousand points go to the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/functor/block_contract.h"
#include "core/functor/node_test_support.h"
#include "core/functor/test_functors.h"
#include "support/point_differential.h"

namespace {

using namespace node_test_support;
using namespace point_differential;
using row = row_t<double>;

R sqrt(R a) { return node<fn::sqrt_functor_h<R, R>>(std::move(a)); }

const axis_t x_axis{"x", -5.0, 5.0};

bool within_block_contract(double got, double want) {
    return static_cast<bool>(block_contract::within_contract(got, want));
}

const std::vector<row>& rows() {
    static const std::vector<row> table = {
        {"exp of -0.1 T x",
         {x_axis},
         "T",
         t_levels,
         [](const variables_t& v) { return exp(constant(-0.1) * test_functors::dear(v["T"]) * identity(v["x"])); },
         {},
         within_block_contract,
         "8 x 2^-52",
         [](const point_t& p) {
             const double value = std::exp(-0.1 * p["T"] * p["x"]);
             return expected_t<double>{value, 4 * 0x1p-52 * value};
         }},
        {"sqrt of x x + T",
         {x_axis},
         "T",
         t_levels,
         [](const variables_t& v) { return sqrt(identity(v["x"]) * identity(v["x"]) + test_functors::dear(v["T"])); },
         {},
         within_block_contract,
         "8 x 2^-52",
         [](const point_t& p) {
             const double value = std::sqrt(p["x"] * p["x"] + p["T"]);
             return expected_t<double>{value, 0x1p-52 * value};
         }},
    };
    return table;
}

class variable_members_test : public ::testing::TestWithParam<std::size_t> {};

ULVANE_POINT_DIFFERENTIAL_TESTS(variable_members_test);

}  // namespace
