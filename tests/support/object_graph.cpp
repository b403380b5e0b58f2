/*
 * Builds one graph of linked parameters, functors and scattering objects, and moves it to and from
 * an archive record by record. make_graph fills the members in dependency order, since later nodes
 * take handles built earlier as operands: thickness and density feed product, thinner and chosen,
 * and from there the functors and scattering objects. save and load walk the same members in the
 * same order and put no markers of their own between records, so the two must change together.
 * shape_form_factor builds a form factor from the box on demand, separate from the stored box_ff.
 */
#include "support/object_graph.h"

#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/boolean_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/value_records.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/unitcell_h.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/source/source_h.h"
#include "ulvane/scattering/strfac/lattice_h.h"

namespace object_graph {

namespace {

namespace se = ulvane::core::serialization;
namespace en = ulvane::core::entities;
namespace fn = ulvane::core::functor;
using ulvane::core::setting_t;

// The node type alone fixes the handle type returned, so nested calls need no casts. Operands come
// in by value and only these copies are moved from, so a caller can pass g.scaled here and use it
// again afterwards.
template <class Node, class... A>
typename Node::functor_type node(A... operands) {
    return typename Node::functor_type(std::make_unique<Node>(std::move(operands)...));
}

// Each call makes a new handler, even for an equal name and value. A parameter that several
// objects are to share must come from one call, with its handle passed on.
P free_parameter(std::string name, double value) {
    return P::make_from_handler(std::make_unique<en::parameter_h<P>>(std::move(name), value));
}

}  // namespace

void graph_t::save(se::output_archive_t& ar) const {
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

// Each record must be read by the loader matching its saver, at the same position; a member added
// to or moved in one list needs the same change in the other.
void graph_t::load(se::input_archive_t& ar) {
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
    // Pointers let the loader write into the graph's own members; a list of variables by value
    // would hold copies.
    for (variable_t* v : {&x, &qx, &qy, &qz}) se::load_variable_t(ar, *v);
}

std::complex<double> graph_t::shape_form_factor() const { return box.build_form_factor(qx, qy, qz).getp()->evaluate(); }

graph_t make_graph() {
    graph_t g;
    g.thickness = free_parameter("thickness", 2.0);
    g.density = free_parameter("density", 3.0);
    g.product = ulvane::core::make_multiply_parameter(g.thickness, g.density);
    g.thinner = constraint_t::make_from_handler(
        std::make_unique<en::bool_less_operator_h<constraint_t>>(g.thickness, g.density));
    // With 2 < 3 the constraint holds, so chosen follows thickness and gives 2.
    g.chosen = P::make_from_handler(
        std::make_unique<en::conditional_parameter_h<P, constraint_t>>(g.thinner, g.thickness, g.density));
    // At x = 0.7 this is sin(0.7) * 6, about 3.865, so shifted is about 4.865 + 2i and below,
    // which compares 3.865 with thickness 2, is false.
    g.scaled = node<fn::multiply_functor_h<F, F, P>>(
        node<fn::sin_functor_h<F, F>>(node<fn::identity_functor_h<F>>(g.x)), g.product);
    g.shifted =
        node<fn::plus_functor_h<CF, CF, F>>(node<fn::value_functor_h<CF>>(std::complex<double>(1.0, 2.0)), g.scaled);
    g.below = node<fn::bool_functor_less_operator_h<BF, F, P>>(g.scaled, g.thickness);
    g.source = sc::source_t(std::make_unique<sc::source::source_h<sc::source_t>>(
        0, setting_t(std::make_unique<en::setting_h<setting_t, double>>("Wavelength", 1.54, "")),
        setting_t::make_from_strings("Wavelength units", "A", "")));
    g.material = sc::material_t(
        std::make_unique<sc::material::amorphous_material_h<sc::material_t>>(g.thickness, g.product, P(), false));
    g.cell = sc::unitcell_t(std::make_unique<sc::material::unitcell_h<sc::unitcell_t, P>>(
        g.thickness, g.density, g.chosen, free_parameter("alpha", 90.0), free_parameter("beta", 90.0),
        free_parameter("gamma", 90.0)));
    // Not a member of graph_t: the archive gets depth only through the box and box_ff, which are
    // both given this one handle.
    const P depth = free_parameter("depth", 4.0);
    const P sharp = P::make_from_value(0.0);
    const sc::vertex_t origin(P::make_from_value(0.0), P::make_from_value(0.0), P::make_from_value(0.0));
    g.box = sc::make_box_shape(g.thickness, g.density, depth, sharp, sharp, sharp, "FF0000", origin, "Box", "");
    g.box_ff = sc::make_box_ff(g.qx, g.qy, g.qz, g.thickness, g.density, depth, sharp, sharp, sharp, "FF Box", "");
    g.lattice = F(std::make_unique<sc::strfac::continuous_lattice_1d_h<F>>(
        std::tuple{g.thickness, setting_t::make_bound_int("N", 5, 1, 100, "", false), g.x}));
    // The nodes above hold these variables rather than numbers, so values set after building still
    // reach them at evaluation.
    g.x.set_value(0.7);
    g.qx.set_value(0.1);
    g.qy.set_value(0.2);
    g.qz.set_value(0.3);
    return g;
}

}  // namespace object_graph
