// The analytic form factors of a box and a sphere over points at which qz runs in the patterns of
// the differential tests: array evaluation against the point path and a form factor built afresh
// at each point, parallel against serial, the point path against the closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "scattering/ff/ff_nodes.h"
#include "support/point_differential.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"

namespace {

using namespace point_differential;
using ff_nodes::box_value;
using ff_nodes::complex;
using ff_nodes::constant;
using row = row_t<complex>;

class variable_members_test : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() { ff_nodes::register_classes(); }
};

constexpr double wx = 10.0, wy = 20.0, wz = 30.0, radius = 4.0;

const std::vector<double> qz_levels{0.1, -0.2, 0.0, 0.05, -0.05, 0.15, -0.15, 0.25, -0.25, 0.3, -0.3, 0.02, -0.1};
const std::vector<axis_t> wave_vectors{{"qx", -0.3, 0.3}, {"qy", -0.3, 0.3}, {"qz", -0.3, 0.3}};
// A point takes some 20 ns: 48,000 of them go to the pool.
const std::vector<std::size_t> sizes{1, 300, 48000};

const std::vector<row>& rows() {
    static const std::vector<row> table = {
        {"box form factor",
         wave_vectors,
         "qz",
         qz_levels,
         [](const variables_t& v) {
             return ulvane::scattering::make_box_ff(v["qx"], v["qy"], v["qz"], constant(wx), constant(wy), constant(wz),
                                                    constant(0), constant(0), constant(0), "FF Box", "");
         },
         {},
         within<complex>(8 * 0x1p-52),
         "8 ulp",
         [](const point_t& q) {
             return expected_t<complex>{box_value(q["qx"], q["qy"], q["qz"], wx, wy, wz), 1e-13 * wx * wy * wz};
         },
         true,
         every_pattern,
         sizes},
        {"sphere form factor",
         wave_vectors,
         "qz",
         qz_levels,
         [](const variables_t& v) {
             return ulvane::scattering::make_sphere_ff(v["qx"], v["qy"], v["qz"], constant(radius), constant(0),
                                                       "FF Sphere", "");
         },
         {},
         within<complex>(8 * 0x1p-52),
         "8 ulp",
         [](const point_t& q) {
             return expected_t<complex>{ff_nodes::sphere_value(q["qx"], q["qy"], q["qz"], radius),
                                        1e-13 * 4.0 / 3.0 * M_PI * radius * radius * radius};
         },
         true,
         every_pattern,
         sizes},
    };
    return table;
}

ULVANE_POINT_DIFFERENTIAL_TESTS(variable_members_test);

}  // namespace
