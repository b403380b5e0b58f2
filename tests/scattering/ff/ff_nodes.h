#pragma once

// Variables, parameters, evaluation and archive round trips for the tests of the form-factor
// nodes and the shapes.
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/round_trip.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_registration.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/ff/ff_registration.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/geometry_registration.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ff_nodes {

using complex = std::complex<double>;
using C = ulvane::core::functor_t<complex>;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using ulvane::scattering::geometry_t;
using ulvane::scattering::vertex_t;

inline const double pi = std::acos(-1.0);

inline double sinc(double t) { return t == 0 ? 1.0 : std::sin(t) / t; }

// The box's form factor by its definition: the volume times one sinc per axis.
inline double box_value(double qx, double qy, double qz, double wx, double wy, double wz) {
    return wx * wy * wz * sinc(qx * wx / 2) * sinc(qy * wy / 2) * sinc(qz * wz / 2);
}

// The sphere's form factor of radius R: 3V (sin x − x cos x)/x³ at x = |q|R, by its series where
// that cancels.
inline double sphere_value(double qx, double qy, double qz, double radius) {
    const double volume = 4.0 / 3.0 * pi * radius * radius * radius;
    const double x = std::sqrt(qx * qx + qy * qy + qz * qz) * radius, x2 = x * x;
    if (x < 0.1) return volume * (1.0 - x2 / 10.0 + x2 * x2 / 280.0 - x2 * x2 * x2 / 15120.0);
    return volume * 3.0 * (std::sin(x) - x * std::cos(x)) / (x2 * x);
}

// The entity and functor families, the geometries and the form factors.
inline void register_classes() {
    ulvane::core::entities::register_setting_classes();
    ulvane::core::entities::register_constraint_classes();
    ulvane::core::entities::register_parameter_classes();
    ulvane::core::functor::register_functor_classes();
    ulvane::scattering::geometry::register_geometry_classes();
    ulvane::scattering::ff::register_ff_classes();
}

inline parameter_t free_parameter(double value, std::string name = "p") {
    return parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
}

inline void set(parameter_t parameter, double value) { parameter.getp()->set_value(value, true, false); }

inline parameter_t constant(double value) { return parameter_t::make_from_value(value); }

inline vertex_t at(double x, double y, double z) { return vertex_t(constant(x), constant(y), constant(z)); }

// The values of the parameters that a node names as its children, in order.
template <class Node>
std::vector<double> child_values(Node& node) {
    std::vector<double> values;
    node.iterate_children(
        [&](typename Node::entity_interface_type* e) {
            values.push_back(ulvane::core::operand_value(dynamic_cast<parameter_t&>(*e)));
        },
        0);
    return values;
}

// The bytes that `node` writes after reading `bytes`.
template <class Node>
std::string resaved(Node& node, const std::string& bytes) {
    archive_bytes::read(bytes, [&](ulvane::core::serialization::input_archive_t& ar) { node.load(ar, 0); });
    return archive_bytes::write([&](ulvane::core::serialization::output_archive_t& ar) { node.save(ar, 0); });
}

// The wave-vector variables, named as given.
struct wave_vector {
    variable_t qx{"qx"};
    variable_t qy{"qy"};
    variable_t qz{"qz"};

    wave_vector() = default;
    wave_vector(std::string x, std::string y, std::string z) : qx(std::move(x)), qy(std::move(y)), qz(std::move(z)) {}

    // The value of f at q.
    complex operator()(C& f, double x, double y, double z) const {
        qx.set_value(x);
        qy.set_value(y);
        qz.set_value(z);
        return f.getp()->evaluate();
    }
};

// The cube of the given side centred on `centre`, its size a parameter.
inline geometry_t cube(parameter_t side, vertex_t centre = at(0, 0, 0)) {
    return ulvane::scattering::geometry::make_box_geometry(side, side, side, "FF0000", "Cube", "", std::move(centre),
                                                           constant(0), constant(0), constant(0));
}

using archive_bytes::loaded;
using archive_bytes::saved;

}  // namespace ff_nodes
