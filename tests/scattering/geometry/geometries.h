#pragma once

// Parameters, positions and geometries for the geometry tests.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "support/error_of.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace geometry_test {

using ulvane::core::parameter_t;
using ulvane::scattering::geometry_t;
using ulvane::scattering::vertex_t;
using ulvane::scattering::csg::csg_t;
using ulvane::scattering::csg::polygon_t;
using ulvane::scattering::csg::vector_t;

inline const double pi = std::acos(-1.0);

// A free parameter.
inline parameter_t free_parameter(double value, std::string name = "p") {
    return parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
}

// Writes a free parameter's value without limits and announces it.
inline void set(parameter_t parameter, double value) { parameter.getp()->set_value(value, true, false); }

// Writes a setting's value and announces it; refused values throw.
inline void set_setting(ulvane::core::setting_t setting, ulvane::core::setting_value_t value) {
    setting.getp()->set_value(value, false);
}

inline parameter_t constant(double value) { return parameter_t::make_from_value(value); }

inline vertex_t at(double x, double y, double z) { return vertex_t(constant(x), constant(y), constant(z)); }

// A box of widths wx, wy, wz centred on (x, y, z), unturned.
inline geometry_t box(double wx, double wy, double wz, vector_t centre = {}, std::string color = "FF0000") {
    return ulvane::scattering::geometry::make_box_geometry(constant(wx), constant(wy), constant(wz), std::move(color),
                                                           "Box", "", at(centre.x, centre.y, centre.z), constant(0),
                                                           constant(0), constant(0));
}

// The box [lo, lo + side]^3.
inline geometry_t cube(double lo, double side) {
    const double c = lo + side / 2;
    return box(side, side, side, {c, c, c});
}

inline csg_t mesh(const geometry_t& geometry) { return geometry.getp()->build_mesh(); }

// The smallest box holding every vertex of the mesh.
struct extent_t {
    vector_t lo{HUGE_VAL, HUGE_VAL, HUGE_VAL};
    vector_t hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
};

inline extent_t extent(const csg_t& solid) {
    extent_t e;
    for (const polygon_t& p : solid.polygons) {
        for (const auto& v : p.vertices) {
            e.lo = {std::min(e.lo.x, v.pos.x), std::min(e.lo.y, v.pos.y), std::min(e.lo.z, v.pos.z)};
            e.hi = {std::max(e.hi.x, v.pos.x), std::max(e.hi.y, v.pos.y), std::max(e.hi.z, v.pos.z)};
        }
    }
    return e;
}

inline void expect_near(const vector_t& actual, const vector_t& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// `body` fails with the error of a handle without implementation.
template <class F>
void expect_empty_handle_error(F&& body) {
    const std::string message = error_of(body);
    EXPECT_NE(message.find("attempt to call method of class with empty implementation"), std::string::npos) << message;
}

}  // namespace geometry_test
