// The depth profile of a sample whose materials read a second variable T, alone and integrated
// over T: array evaluation against the point path and a profile built afresh at each point,
// parallel against serial, the point path against the layers' SLDs and the error-function blend
// of the rough substrate.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "scattering/reflectivity/variable_samples.h"
#include "support/nested_nodes.h"
#include "support/point_differential.h"
#include "ulvane/core/integration/agk_registration.h"
#include "ulvane/scattering/profile/profile_registration.h"
#include "ulvane/scattering/profile/profile_sld0_h.h"

namespace {

using namespace variable_samples;
using namespace point_differential;
using cf_t = ulvane::core::functor_t<c>;
using row = row_t<c>;

class variable_profile_test : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() {
        register_sample_test_classes();
        ulvane::scattering::profile::register_profile_classes();
        ulvane::core::integration::register_agk_classes();
    }
};

constexpr double substrate_sigma = 3.0;

cf_t profile(const variables_t& v) {
    return cf_t(std::make_unique<ulvane::scattering::profile::profile_sld0_h<cf_t>>(
        identity(v["z"]), t_films::sample(v["T"], substrate_sigma), source_t()));
}

// The SLD at depth z for T = t: vacuum above 0, each slab over its depths, the substrate below;
// around the substrate's top the error-function blend of width σ over ±3·√2·σ. The other
// interfaces are sharp.
c profile_at(double z, double t) {
    const std::vector<slab> slabs = t_films::slabs(t);
    if (z < 0.0) return 0.0;
    double top = 0.0;
    for (const slab& s : slabs) top += s.thickness;
    const double root2 = 1.41421356237, window = 3.0 * root2 * substrate_sigma;
    const c above = slabs.back().sld, below = si_sld;
    if (z >= top - window && z < top + window)
        return (above + below) / 2.0 - (above - below) / 2.0 * std::erf((z - top) / (substrate_sigma * root2));
    double depth = 0.0;
    for (const slab& s : slabs) {
        if (z < depth + s.thickness) return s.sld;
        depth += s.thickness;
    }
    return si_sld;
}

const axis_t depths{"z", -20.0, 330.0};

const std::vector<row>& rows() {
    static const std::vector<row> table = {
        // A point takes some 50 ns: 24,000 of them go to the pool.
        {"profile_sld0",
         {depths},
         "T",
         t_levels,
         profile,
         {},
         within<c>(8 * 0x1p-52),
         "8 ulp",
         [](const point_t& p) {
             const c value = profile_at(p["z"], p["T"]);
             return expected_t<c>{value, 1e-13 * std::abs(value)};
         },
         true,
         every_pattern,
         {1, 300, 24000}},
        // Every SLD but the substrate's is linear in T: the integral from 1 to 3 is twice the value
        // at T = 2.
        {"integral over T of profile_sld0",
         {depths},
         "T",
         t_levels,
         profile,
         [](const cf_t& f, const variables_t& v) { return nested_nodes::integral(f, v["T"], 1.0, 3.0, 1e-10); },
         within<c>(1e-9),
         "1e-9 relative",
         [](const point_t& p) {
             const c value = 2.0 * profile_at(p["z"], 2.0);
             return expected_t<c>{value, 1e-12 * std::abs(value)};
         },
         false,
         {pattern_t::constant},
         {1, 300, 2500}},
    };
    return table;
}

ULVANE_POINT_DIFFERENTIAL_TESTS(variable_profile_test);

}  // namespace
