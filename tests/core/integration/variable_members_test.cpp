// A Gauss-Kronrod integral and a convolution whose integrands read a second variable T that runs
// in the patterns of the differential tests, the points laid out in the order of the node's
// variables: array evaluation against the point path and a node built afresh at each point,
// parallel against serial, the point path against the closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/integration/convol_fixture.h"
#include "support/nested_nodes.h"
#include "support/point_differential.h"

namespace {

using namespace convol_fixture;
using namespace point_differential;
using row = row_t<double>;

// The integral of y + exp(−T x) over x from 0 to 1, to 1e-12 of its value: y + (1 − exp(−T))/T.
R integral_of(const variables_t& v) {
    const variable_t x("x");
    return nested_nodes::integral(identity(v["y"]) + exp(constant(-1.0) * identity(v["T"]) * identity(x)), x, 0.0, 1.0,
                                  1e-12);
}

// exp(−T t²) convolved with g(s) = s over t from −1 to 1 at x, to 1e-12: x·sqrt(π/T)·erf(√T), the
// odd part vanishing. The node's point x comes after T in name order.
R convolution_of(const variables_t& v) {
    const variable_t t("t");
    return convolution<in::convol_f_f_v_p_h<15>>(exp(constant(-1.0) * identity(v["T"]) * identity(t) * identity(t)),
                                                 identity(t), t, v["x"], -1.0, 1.0, tolerances(0.0, 1e-12));
}

const std::vector<row>& rows() {
    static const std::vector<row> table = {
        {"agk_f_v_limp over x of y + exp(-T x)",
         {{"y", -1.0, 1.0}},
         "T",
         t_levels,
         integral_of,
         {},
         within<double>(1e-11, 1e-15),
         "1e-11 relative",
         [](const point_t& p) {
             const double t = p["T"], value = p["y"] + -std::expm1(-t) / t;
             return expected_t<double>{value, 1e-12 * std::abs(value) + 1e-15};
         }},
        {"convol_f_f_v_p of exp(-T t t) and t",
         {{"x", -2.0, 2.0}},
         "T",
         t_levels,
         convolution_of,
         {},
         within<double>(1e-11, 1e-15),
         "1e-11 relative",
         [](const point_t& p) {
             const double t = p["T"], value = p["x"] * std::sqrt(M_PI / t) * std::erf(std::sqrt(t));
             return expected_t<double>{value, 1e-12 * std::abs(value) + 1e-15};
         }},
    };
    return table;
}

class variable_members_test : public ::testing::TestWithParam<std::size_t> {};

ULVANE_POINT_DIFFERENTIAL_TESTS(variable_members_test);

}  // namespace
