// One archive of an object graph across the built families: parameters and an expression, a
// constraint and a conditional parameter over it, real, complex and boolean functors, a source, a
// material and a unit cell, a box shape, its form factor and a lattice structure factor sharing
// those parameters. Loading it gives the same graph.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>

#include "support/archive_bytes.h"
#include "support/object_graph.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/registry/startup_registration.h"
#include "ulvane/scattering/material/amorphous_material_h.h"

namespace {

namespace sc = ulvane::scattering;
using object_graph::graph_t;
using object_graph::make_graph;
using P = ulvane::core::parameter_t;

P free_parameter(std::string name, double value) {
    return P::make_from_handler(std::make_unique<ulvane::core::entities::parameter_h<P>>(std::move(name), value));
}

double sinc(double t) { return std::sin(t) / t; }

class object_graph_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

TEST_F(object_graph_test, a_loaded_graph_saves_to_the_same_bytes_and_gives_the_same_values) {
    graph_t original = make_graph();
    const std::string bytes = archive_bytes::write([&](auto& ar) { original.save(ar); });
    graph_t back;
    archive_bytes::read(bytes, [&](auto& ar) { back.load(ar); });
    EXPECT_EQ(archive_bytes::hex(archive_bytes::write([&](auto& ar) { back.save(ar); })), archive_bytes::hex(bytes));

    const double scaled = std::sin(0.7) * 6.0;
    EXPECT_DOUBLE_EQ(back.x.value(), 0.7);
    EXPECT_DOUBLE_EQ(back.scaled.getp()->evaluate(), scaled);
    EXPECT_EQ(back.shifted.getp()->evaluate(), std::complex<double>(1.0 + scaled, 2.0));
    EXPECT_FALSE(back.below.getp()->evaluate());
    EXPECT_TRUE(back.thinner.getp()->evaluate());
    EXPECT_EQ(back.chosen.getp()->get_value(), 2.0);
    EXPECT_EQ(back.material.getp()->get_sld(back.source), original.material.getp()->get_sld(original.source));
    EXPECT_DOUBLE_EQ(back.cell.getp()->get_volume(), 2.0 * 3.0 * 2.0);
    EXPECT_EQ(back.source.getp()->get_wavelength(), 1.54);
    EXPECT_TRUE(back.geometry.empty());
    // wx·wy·wz·sinc(qx·wx/2)·sinc(qy·wy/2)·sinc(qz·wz/2); the position is the origin, phase 1.
    const double box = 24.0 * sinc(0.1) * sinc(0.3) * sinc(0.6);
    EXPECT_DOUBLE_EQ(back.box_ff.getp()->evaluate().real(), box);
    EXPECT_DOUBLE_EQ(back.shape_form_factor().real(), box);
    EXPECT_DOUBLE_EQ(back.lattice.getp()->evaluate(), std::pow(std::sin(3.5) / std::sin(0.7), 2));
}

TEST_F(object_graph_test, the_loaded_graph_shares_its_parameters_and_variable_like_the_original) {
    graph_t original = make_graph();
    graph_t back;
    archive_bytes::read(archive_bytes::write([&](auto& ar) { original.save(ar); }), [&](auto& ar) { back.load(ar); });
    ASSERT_TRUE(back.thickness.getp()->set_limits(0.0, 10.0));
    back.thickness.getp()->set_value(5.0, false, false);
    back.x.set_value(0.25);
    back.qz.set_value(0.5);
    // thickness 5, density 3: the constraint fails, so the conditional takes the density.
    EXPECT_FALSE(back.thinner.getp()->evaluate());
    EXPECT_EQ(back.chosen.getp()->get_value(), 3.0);
    EXPECT_DOUBLE_EQ(back.scaled.getp()->evaluate(), std::sin(0.25) * 15.0);
    EXPECT_DOUBLE_EQ(back.cell.getp()->get_volume(), 5.0 * 3.0 * 3.0);
    const sc::material_t same(std::make_unique<sc::material::amorphous_material_h<sc::material_t>>(
        free_parameter("re", 5.0), free_parameter("im", 15.0), P(), false));
    EXPECT_EQ(back.material.getp()->get_sld(back.source), same.getp()->get_sld(back.source));
    // wx 5, qz 0.5: the shape, its form factor and the lattice follow the loaded thickness and q.
    const double box = 60.0 * sinc(0.25) * sinc(0.3) * sinc(1.0);
    EXPECT_DOUBLE_EQ(back.box_ff.getp()->evaluate().real(), box);
    EXPECT_DOUBLE_EQ(back.shape_form_factor().real(), box);
    EXPECT_DOUBLE_EQ(back.lattice.getp()->evaluate(), std::pow(std::sin(3.125) / std::sin(0.625), 2));
    EXPECT_EQ(original.thickness.getp()->get_value(), 2.0);
    EXPECT_DOUBLE_EQ(original.scaled.getp()->evaluate(), std::sin(0.7) * 6.0);
}

}  // namespace
