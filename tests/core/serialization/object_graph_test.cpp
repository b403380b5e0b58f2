// One archive of an object graph across the built families: parameters and an expression, a
// constraint and a conditional parameter over it, real, complex and boolean functors, a source, a
// material and a unit cell, a box shape, its form factor and a lattice structure factor sharing
// those parameters. Loading it gives the same graph.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <tuple>

#include "support/archive_bytes.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/boolean_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/value_records.h"
#include "ulvane/registry/startup_registration.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/unitcell_h.h"
#include "ulvane/scattering/material/unitcell_t.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_h.h"
#include "ulvane/scattering/source/source_t.h"
#include "ulvane/scattering/strfac/lattice_h.h"

namespace {

namespace se = ulvane::core::serialization;
namespace en = ulvane::core::entities;
namespace fn = ulvane::core::functor;
namespace sc = ulvane::scattering;
using ulvane::core::constraint_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using P = ulvane::core::parameter_t;
using F = ulvane::core::functor_t<double>;
using CF = ulvane::core::functor_t<std::complex<double>>;
using BF = ulvane::core::functor_t<bool>;

template <class Node, class... A>
typename Node::functor_type node(A... operands) {
    return typename Node::functor_type(std::make_unique<Node>(std::move(operands)...));
}

P free_parameter(std::string name, double value) {
    return P::make_from_handler(std::make_unique<en::parameter_h<P>>(std::move(name), value));
}

double sinc(double t) { return std::sin(t) / t; }

struct graph_t {
    variable_t x{"x"}, qx{"qx"}, qy{"qy"}, qz{"qz"};
    P thickness, density, product, chosen;
    constraint_t thinner;
    F scaled;
    CF shifted;
    BF below;
    sc::source_t source;
    sc::material_t material;
    sc::unitcell_t cell;
    sc::geometry_t geometry;
    sc::shape_t box;
    CF box_ff;
    F lattice;

    void save(se::output_archive_t& ar) const {
        se::save_parameter_t(ar, thickness);
        se::save_parameter_t(ar, density);
        se::save_parameter_t(ar, product);
        se::save_constraint_t(ar, thinner);
        se::save_parameter_t(ar, chosen);
        se::save_functor_t(ar, scaled);
        se::save_functor_t(ar, shifted);
        se::save_functor_t(ar, below);
        se::save_source_t(ar, source);
        se::save_material_t(ar, material);
        se::save_unitcell_t(ar, cell);
        se::save_geometry_t(ar, geometry);
        se::save_shape_t(ar, box);
        se::save_functor_t(ar, box_ff);
        se::save_functor_t(ar, lattice);
        for (const variable_t* v : {&x, &qx, &qy, &qz}) se::save_variable_t(ar, *v);
    }

    void load(se::input_archive_t& ar) {
        se::load_parameter_t(ar, thickness);
        se::load_parameter_t(ar, density);
        se::load_parameter_t(ar, product);
        se::load_constraint_t(ar, thinner);
        se::load_parameter_t(ar, chosen);
        se::load_functor_t(ar, scaled);
        se::load_functor_t(ar, shifted);
        se::load_functor_t(ar, below);
        se::load_source_t(ar, source);
        se::load_material_t(ar, material);
        se::load_unitcell_t(ar, cell);
        se::load_geometry_t(ar, geometry);
        se::load_shape_t(ar, box);
        se::load_functor_t(ar, box_ff);
        se::load_functor_t(ar, lattice);
        for (variable_t* v : {&x, &qx, &qy, &qz}) se::load_variable_t(ar, *v);
    }

    // The form factor that the loaded shape builds now, at the graph's q.
    std::complex<double> shape_form_factor() const { return box.build_form_factor(qx, qy, qz).getp()->evaluate(); }
};

// thickness 2, density 3; x = 0.7; q = (0.1, 0.2, 0.3). The box is thickness x density x 4 at
// the origin, without smearing; the lattice has period thickness and 5 cells along x.
graph_t make_graph() {
    graph_t g;
    g.thickness = free_parameter("thickness", 2.0);
    g.density = free_parameter("density", 3.0);
    g.product = ulvane::core::make_multiply_parameter(g.thickness, g.density);
    g.thinner = constraint_t::make_from_handler(
        std::make_unique<en::bool_less_operator_h<constraint_t>>(g.thickness, g.density));
    g.chosen = P::make_from_handler(
        std::make_unique<en::conditional_parameter_h<P, constraint_t>>(g.thinner, g.thickness, g.density));
    g.scaled = node<fn::multiply_functor_h<F, F, P>>(node<fn::sin_functor_h<F, F>>(node<fn::identity_functor_h<F>>(g.x)),
                                                     g.product);
    g.shifted = node<fn::plus_functor_h<CF, CF, F>>(node<fn::value_functor_h<CF>>(std::complex<double>(1.0, 2.0)),
                                                    g.scaled);
    g.below = node<fn::bool_functor_less_operator_h<BF, F, P>>(g.scaled, g.thickness);
    g.source = sc::source_t(std::make_unique<sc::source::source_h<sc::source_t>>(
        0, setting_t(std::make_unique<en::setting_h<setting_t, double>>("Wavelength", 1.54, "")),
        setting_t::make_from_strings("Wavelength units", "A", "")));
    g.material = sc::material_t(
        std::make_unique<sc::material::amorphous_material_h<sc::material_t>>(g.thickness, g.product, P(), false));
    g.cell = sc::unitcell_t(std::make_unique<sc::material::unitcell_h<sc::unitcell_t, P>>(
        g.thickness, g.density, g.chosen, free_parameter("alpha", 90.0), free_parameter("beta", 90.0),
        free_parameter("gamma", 90.0)));
    const P depth = free_parameter("depth", 4.0);
    const P sharp = P::make_from_value(0.0);
    const sc::vertex_t origin(P::make_from_value(0.0), P::make_from_value(0.0), P::make_from_value(0.0));
    g.box = sc::make_box_shape(g.thickness, g.density, depth, sharp, sharp, sharp, "FF0000", origin, "Box", "");
    g.box_ff = sc::make_box_ff(g.qx, g.qy, g.qz, g.thickness, g.density, depth, sharp, sharp, sharp, "FF Box", "");
    g.lattice = F(std::make_unique<sc::strfac::continuous_lattice_1d_h<F>>(
        std::tuple{g.thickness, setting_t::make_bound_int("N", 5, 1, 100, "", false), g.x}));
    g.x.set_value(0.7);
    g.qx.set_value(0.1);
    g.qy.set_value(0.2);
    g.qz.set_value(0.3);
    return g;
}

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
