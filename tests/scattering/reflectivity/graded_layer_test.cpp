// A calculator over a graded layer against the characteristic matrices of the slabs its slices
// make, after the slice count changed under it.
#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <vector>

#include "scattering/reflectivity/reflectometry.h"
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"

namespace {

using namespace reflectometry;
namespace rf = ulvane::scattering::reflectivity;
using test_functors::operator*;
using parratt_h = rf::specrefl_parratt_h<real_t>;

class graded_layer_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        register_sample_test_classes();
        rf::register_reflectivity_classes();
    }
};

constexpr double thickness = 300.0;

// SLD from silicon's at the top of the layer to nickel's at its bottom: si + (ni − si) z.
double sld_at(double z) { return si_sld + (ni_sld - si_sld) * z; }

// The n slabs of n slices: slice i of thickness / n at depth z = i / (n − 1).
std::vector<slab> slabs(int n) {
    std::vector<slab> all;
    for (int i = 0; i < n; ++i) all.push_back({sld_at(static_cast<double>(i) / (n - 1)), thickness / n});
    return all;
}

// |r|² of the slabs between vacuum and silicon, sharp interfaces.
double characteristic_reflectivity(double q, const std::vector<slab>& layers) {
    return std::norm(abeles_t(q / 2.0, 0.0, layers, si_sld).r);
}

// A gradient amorphous material does not list its slice count among its settings, so a new count
// sends no event to a calculator; the calculator still follows it, as it follows a count written
// silently: 10 slices at depths i / 9, then 5 at depths i / 4, then 7, as a new calculator has.
TEST_F(graded_layer_test, a_calculator_follows_the_slice_count_however_it_is_written) {
    const graded_materials g(10);
    const material_t graded = g.make<m::gradient_amorphous_material_h<material_t>>(
        constant(si_sld) + constant(ni_sld - si_sld) * g.position(), constant(0.0), real_t(), false);
    const multilayer_t sample =
        make_sample(slab_layer({0.0, 0.0}),
                    {make_stack(1, {make_layer(graded, free_parameter(thickness, "d"), free_parameter(0.0, "s"))})},
                    slab_layer({si_sld, 0.0}));
    variable_t q("Q");
    real_t before(std::make_unique<parratt_h>(test_functors::probe(q), sample, neutrons()));
    const auto expect_slabs = [&](real_t& calculator, int n, const char* when) {
        for (const double value : {0.02, 0.05, 0.1}) {
            q.set_value(value);
            const double expected = characteristic_reflectivity(value, slabs(n));
            EXPECT_NEAR(calculator.getp()->evaluate(), expected, 1e-10 * expected) << when << " at q = " << value;
        }
    };
    expect_slabs(before, 10, "10 slices");
    set(g.slices, 5);
    expect_slabs(before, 5, "made with 10 slices, the count now 5");
    setting_t(g.slices).getp()->set_value(7, true);
    expect_slabs(before, 7, "the count written silently as 7");
    real_t after(std::make_unique<parratt_h>(test_functors::probe(q), sample, neutrons()));
    expect_slabs(after, 7, "made with 7 slices");
}

}  // namespace
