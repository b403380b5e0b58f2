// A numerical derivative in T of an expression over T and a variable A, whose name comes before
// T's: T runs in the patterns of the differential tests, the points are laid out in the order of
// the node's variables. Array evaluation against the point path and a derivative built afresh at
// each point, parallel against serial, the point path against the closed form. T is read
// through a leaf that takes 200 ns a point, so that a few thousand points go to the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/functor/node_test_support.h"
#include "core/functor/test_functors.h"
#include "support/nested_nodes.h"
#include "support/point_differential.h"

namespace {

using namespace node_test_support;
using namespace point_differential;
using row = row_t<double>;

// d/dT exp(−A T) = −A exp(−A T); the central difference of step 1.5e-8 rounds to about 1e-7 of
// exp(−A T).
const std::vector<row>& rows() {
    static const std::vector<row> table = {
        {"numderiv_fv in T of exp(-A T)",
         {{"A", -3.0, 3.0}},
         "T",
         t_levels,
         [](const variables_t& v) { return exp(constant(-1.0) * identity(v["A"]) * test_functors::dear(v["T"])); },
         [](const R& f, const variables_t& v) { return nested_nodes::derivative(f, v["T"]); },
         within<double>(1e-6, 1e-12),
         "1e-6 relative",
         [](const point_t& p) {
             const double a = p["A"], f = std::exp(-a * p["T"]);
             return expected_t<double>{-a * f, 1e-6 * f};
         }},
    };
    return table;
}

class variable_members_test : public ::testing::TestWithParam<std::size_t> {};

ULVANE_POINT_DIFFERENTIAL_TESTS(variable_members_test);

}  // namespace
