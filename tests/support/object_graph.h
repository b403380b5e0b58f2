#pragma once

// One object graph across the built families: parameters and an expression, a constraint and a
// conditional parameter over it, real, complex and boolean functors, a source, a material and a
// unit cell, a box shape, its form factor and a lattice structure factor sharing those
// parameters, written into one archive in a fixed order. The archive tests load it back; the
// archive fuzz target's corpus takes its handles as populated records.
#include <complex>

#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/unitcell_t.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace object_graph {

namespace sc = ulvane::scattering;
using ulvane::core::constraint_t;
using ulvane::core::variable_t;
using P = ulvane::core::parameter_t;
using F = ulvane::core::functor_t<double>;
using CF = ulvane::core::functor_t<std::complex<double>>;
using BF = ulvane::core::functor_t<bool>;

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

    void save(ulvane::core::serialization::output_archive_t& ar) const;
    void load(ulvane::core::serialization::input_archive_t& ar);

    // The form factor that the loaded shape builds now, at the graph's q.
    std::complex<double> shape_form_factor() const;
};

// thickness 2, density 3; x = 0.7; q = (0.1, 0.2, 0.3). The box is thickness x density x 4 at
// the origin, without smearing; the lattice has period thickness and 5 cells along x.
graph_t make_graph();

// The graph's archive as one record, for the round trips of support/round_trip.h.
inline void save_record(ulvane::core::serialization::output_archive_t& ar, const graph_t& graph) { graph.save(ar); }
inline void load_record(ulvane::core::serialization::input_archive_t& ar, graph_t& graph) { graph.load(ar); }

}  // namespace object_graph
