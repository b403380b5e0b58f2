/*
 * Tests a single layer: how a visit splits it into slices, which thicknesses it accepts when made,
 * how its angles turn into a magnetization direction, what it dispatches and how it survives an
 * archive. Layers come from the helpers of the samples header and are read back through their
 * handles. Several tests change a free parameter after construction, which proves that the layer
 * and its slices read the live parameter and hold no number taken at the start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "scattering/layer/samples.h"
#include "support/archive_bytes.h"

namespace {

using namespace test_samples;
namespace sz = ulvane::core::serialization;
using ulvane::scattering::layer::abc_layer_i;

class layer_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_sample_test_classes(); }
};

std::vector<layer_t> visit_of(const layer_t& layer) {
    std::vector<layer_t> made;
    // Each visited layer arrives as a unique_ptr; moving it into a handle keeps it alive after the
    // visit has ended.
    layer.visit_layers([&](std::unique_ptr<abc_layer_i> l) { made.emplace_back(std::move(l)); });
    return made;
}

TEST_F(layer_test, a_graded_layer_splits_into_slices_that_follow_its_thickness) {
    const graded_materials g(3);
    const material_t graded = g.make<m::gradient_amorphous_material_h<material_t>>(constant(1.0) + g.position(),
                                                                                   constant(0.0), real_t(), false);
    const parameter_t thickness = free_parameter(30.0, "d"), sigma = free_parameter(2.0, "sigma");
    const layer_t layer = make_layer(graded, thickness, sigma);
    const std::vector<layer_t> slices = visit_of(layer);
    ASSERT_EQ(slices.size(), 3u);
    // The SLD is 1 plus the position, so these values mean the positions 0, 0.5 and 1 for the
    // three slices.
    const std::vector<double> slds{1.0, 1.5, 2.0};
    for (std::size_t i = 0; i < 3; ++i) {
        // The slices share the thickness equally: 30 / 3 = 10.
        EXPECT_EQ(slices[i].getp()->get_thickness(), 10.0) << i;
        EXPECT_EQ(slices[i].getp()->get_material().getp()->get_sld(source_t()).real(), slds[i]) << i;
        const roughness_t own = slices[i].getp()->get_roughness();
        // A slice has a roughness object of its own, though its sigma is the layer's.
        EXPECT_FALSE(same_object(own, layer.getp()->get_roughness())) << i;
        EXPECT_EQ(own.getp()->get_sigma(), 2.0) << i;
    }
    EXPECT_FALSE(same_object(slices[0].getp()->get_roughness(), slices[1].getp()->get_roughness()));
    set(thickness, 60.0);
    set(sigma, 3.0);
    // The slices were made before the change and still show the new values, 60 / 3 = 20 and sigma
    // 3, because they depend on the layer's parameters.
    for (const layer_t& slice : slices) {
        EXPECT_EQ(slice.getp()->get_thickness(), 20.0);
        EXPECT_EQ(slice.getp()->get_roughness().getp()->get_sigma(), 3.0);
    }
}

TEST_F(layer_test, a_negative_thickness_is_refused_when_the_layer_is_made) {
    // The value -1e-300 pins the bound to zero itself: a tolerance for tiny negative numbers would
    // fail here.
    for (double thickness : {-100.0, -1e-300}) {
        const std::string message =
            error_of([&] { make_layer(sld(2.0), free_parameter(thickness, "d"), free_parameter(0.0)); });
        // The comparison stops after the minus sign, so the way the number is printed stays open.
        EXPECT_TRUE(message.starts_with("a layer's thickness must not be negative: -")) << message;
    }
    // Zero, negative zero and NaN are accepted; none of them compares as less than zero.
    for (double thickness : {0.0, -0.0, 30.0, std::nan("")})
        EXPECT_EQ(error_of([&] { make_layer(sld(2.0), free_parameter(thickness, "d"), free_parameter(0.0)); }),
                  "<no exception>")
            << thickness;
    // The slices of a graded layer follow its thickness: a negative value set afterwards is the
    // calculators' to refuse, and a structural visit still works.
    const graded_materials g(2);
    const parameter_t thickness = free_parameter(30.0, "d");
    const layer_t graded =
        make_layer(g.make<m::gradient_amorphous_material_h<material_t>>(constant(1.0), constant(0.0), real_t(), false),
                   thickness, free_parameter(0.0));
    set(thickness, -30.0);
    // The number of slices comes from the material, two here, and does not depend on the
    // thickness.
    EXPECT_EQ(visit_of(graded).size(), 2u);
}

TEST_F(layer_test, a_plain_layer_yields_one_copy_sharing_its_free_parameters) {
    const parameter_t thickness = free_parameter(12.0, "d");
    const layer_t layer = make_layer(sld(2.0), thickness, free_parameter(1.0, "sigma"));
    const std::vector<layer_t> copies = visit_of(layer);
    ASSERT_EQ(copies.size(), 1u);
    // Layer and material are new objects in the copy, while the free thickness parameter is the
    // same object, so a later change of it reaches both layers.
    EXPECT_FALSE(same_object(copies[0], layer));
    EXPECT_FALSE(same_object(copies[0].getp()->get_material(), layer.getp()->get_material()));
    EXPECT_TRUE(same_object(thickness_of(copies[0]), thickness));
    EXPECT_EQ(copies[0].getp()->get_material().getp()->get_sld(source_t()), std::complex<double>(2.0, 0.0));
}

TEST_F(layer_test, magnetization_direction_and_gamma) {
    struct row {
        double theta, phi;
        bool magnetic;
        double x, y, z;
    };
    // cos(π/2) in doubles is 6.123233995736766e-17, not 0.
    const double c90 = 6.123233995736766e-17;
    // From the z direction, theta at 90 degrees turns the vector to y and phi at 90 degrees turns
    // it to x. The last material is not magnetic, so its direction is the zero vector whatever the
    // angles.
    const row rows[] = {
        {0, 0, true, 0, 0, 1},
        {90, 0, true, 0, 1, c90},
        {0, 90, true, 1, 0, c90},
        {30, 45, false, 0, 0, 0},
    };
    for (const row& r : rows) {
        const material_t material =
            amorphous(free_parameter(1.0, "re"), free_parameter(0.0, "im"), free_parameter(0.1, "m"), r.magnetic);
        const layer_t layer = make_layer(material, free_parameter(1.0), free_parameter(0.0), r.theta, r.phi);
        // Starting from -1 reveals a component that was left unwritten, which matters where the
        // expected result is 0.
        double x = -1, y = -1, z = -1;
        layer.getp()->get_magnetization_direction(x, y, z);
        EXPECT_NEAR(x, r.x, 1e-16) << r.theta << ' ' << r.phi;
        EXPECT_NEAR(y, r.y, 1e-16) << r.theta << ' ' << r.phi;
        // This tolerance is smaller than c90, so a z rounded to exactly 0 would fail in the two
        // rows with a 90 degree angle.
        EXPECT_NEAR(z, r.z, 1e-18) << r.theta << ' ' << r.phi;
    }
    const layer_t layer = make_layer(sld(1.0), free_parameter(1.0), free_parameter(0.0), 0, 0, 180);
    // Gamma goes in as degrees and comes back in radians.
    EXPECT_EQ(layer.getp()->get_gamma(), 3.141592653589793);
}

TEST_F(layer_test, set_material_dispatches_100_and_follows_the_new_material_only) {
    const parameter_t old_re = free_parameter(1.0, "old"), new_re = free_parameter(2.0, "new");
    const material_t old_material = amorphous(old_re, free_parameter(0.0));
    layer_t layer = make_layer(old_material, free_parameter(1.0), free_parameter(0.0));
    event_log log(layer);
    // Setting the material the layer already has still counts as an edit and dispatches 100; the
    // layer must not lose the material on the way.
    layer.getp()->set_material(layer.getp()->get_material());
    EXPECT_TRUE(same_object(layer.getp()->get_material(), old_material));
    EXPECT_EQ(log.events, std::vector<int>{100});

    layer.getp()->set_material(amorphous(new_re, free_parameter(0.0)));
    // Removes the 100 of the replacement itself, so that what follows comes from parameter changes
    // alone.
    log.events.clear();
    set(new_re, 3.0);
    set(old_re, 4.0);
    // Two parameters changed but one event arrived: the layer no longer listens to old_re, which
    // belongs to the replaced material.
    EXPECT_EQ(log.events, std::vector<int>{101});
    EXPECT_EQ(layer.getp()->get_material().getp()->get_sld(source_t()).real(), 3.0);
}

TEST_F(layer_test, save_and_load_keep_members_and_sharing) {
    const parameter_t thickness = free_parameter(7.0, "d");
    const layer_t a = make_layer(sld(1.5), thickness, free_parameter(0.5)),
                  b = make_layer(sld(2.5), thickness, free_parameter(0.7), 10, 20, 30);
    // Both layers go through one archive, as the sharing of the thickness can be kept only within
    // a single save.
    const std::string bytes = archive_bytes::write([&](auto& ar) {
        sz::save_layer_t(ar, a);
        sz::save_layer_t(ar, b);
    });
    layer_t a2, b2;
    archive_bytes::read(bytes, [&](auto& ar) {
        sz::load_layer_t(ar, a2);
        sz::load_layer_t(ar, b2);
    });
    EXPECT_EQ(b2.getp()->get_thickness(), 7.0);
    EXPECT_EQ(b2.getp()->get_roughness().getp()->get_sigma(), 0.7);
    EXPECT_EQ(b2.getp()->get_material().getp()->get_sld(source_t()).real(), 2.5);
    EXPECT_EQ(b2.getp()->get_gamma(), 30 * 3.141592653589793 / 180);
    // One shared parameter must come back as one object, not as two with the same value.
    EXPECT_TRUE(same_object(thickness_of(a2), thickness_of(b2)));
    // The loaded layer follows its loaded members.
    event_log log(b2);
    set(thickness_of(a2), 8.0);
    // The change was made through a2, yet b2 reports it, since both loaded layers hold the same
    // thickness.
    EXPECT_EQ(log.events, std::vector<int>{101});
    EXPECT_EQ(a2.getp()->get_thickness(), 8.0);
}

}  // namespace
