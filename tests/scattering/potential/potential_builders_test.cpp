// The builders: the shape each makes, where names and notes go, the shared parameters, and the
// box potential against its closed form.
#include "ulvane/scattering/potential/potential_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "scattering/potential/potentials.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/potential/potential_registration.h"

namespace {

using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using ulvane::scattering::geometry_t;
using ulvane::scattering::material_t;
using ulvane::scattering::source_t;
using ulvane::scattering::vertex_t;
using cplx = std::complex<double>;
namespace p = ulvane::scattering::potential;

// The imaginary part is about 0.5 percent of the real one, far above the tolerances below, so a
// result that lost it would fail the comparisons.
constexpr cplx sld{2.07e-6, 1.0e-8};

using potential_test::free_parameter;

material_t amorphous() { return potential_test::amorphous(sld); }

// At exactly t = 0 the quotient would be 0/0, so the limit 1 is returned; q = 0 is a tested point.
double sinc(double t) { return t == 0 ? 1.0 : std::sin(t) / t; }

struct fixture_t {
    variable_t qx{"qx"}, qy{"qy"}, qz{"qz"};
    // Each call makes new parameters, so two potentials built from one fixture share no position
    // coordinate.
    std::vector<vertex_t> at_origin() const { return {{free_parameter(0), free_parameter(0), free_parameter(0)}}; }
    // A box of wx by 20 by 30 at the origin. The caller passes wx in, so a test that keeps its own
    // handle can write to the width after the box is built.
    p::cplx_functor_t box(parameter_t wx, std::string name = "Box", std::string notes = "") const {
        return p::make_box_potential(qx, qy, qz, amorphous(), source_t(), std::move(wx), free_parameter(20),
                                     free_parameter(30), free_parameter(0), free_parameter(0), free_parameter(0),
                                     at_origin(), std::move(name), std::move(notes));
    }
};

// Every string setting, by name, in visiting order (the functor's own first, then its children's).
std::vector<std::pair<std::string, std::string>> string_settings(p::cplx_functor_t& f) {
    std::vector<std::pair<std::string, std::string>> seen;
    // With -1 the visit goes on below the functor itself, which the tests need to find the name
    // that the shape carries.
    f.visit_settings(
        [&](setting_t& s) {
            const auto value = s.getp()->get_value();
            // Settings of other value types are passed over, so index 0 and 1 in the result mean
            // the first and second string setting, not the first two settings.
            if (std::holds_alternative<std::string>(value))
                seen.emplace_back(s.getp()->get_name(), std::get<std::string>(value));
        },
        -1);
    return seen;
}

TEST(potential_builders, the_box_potential_is_named_by_the_caller_and_its_shape_box) {
    fixture_t t;
    auto f = t.box(free_parameter(10), "Brick", "two");
    const auto settings = string_settings(f);
    // The assertion stops the test before settings[0] and settings[1] could be read out of range.
    ASSERT_GE(settings.size(), 2u);
    EXPECT_EQ(settings[0], (std::pair<std::string, std::string>{"Name", "Brick"}));
    EXPECT_EQ(settings[1], (std::pair<std::string, std::string>{"Notes", "two"}));
    EXPECT_EQ(f.get_name(), "Brick");
    const auto has = [&](const char* name, const char* value) {
        return std::find(settings.begin(), settings.end(), std::pair<std::string, std::string>{name, value}) !=
               settings.end();
    };
    // The list holds more than one "Name": the potential's "Brick" and the shape's "Box". The
    // search is therefore for the whole pair, not for the first entry of that name.
    EXPECT_TRUE(has("Name", "Box"));
    EXPECT_TRUE(has("Color", "FF0000"));
}

TEST(potential_builders, a_box_at_the_origin_is_16_pi_sld_times_its_form_factor) {
    fixture_t t;
    parameter_t wx = free_parameter(10);
    auto f = t.box(wx);
    // The third point has qx * 5 = π, a zero of the form factor: sin(π)/π comes out near 4e-17
    // rather than 0.
    for (const auto& q : std::vector<std::array<double, 3>>{{0, 0, 0}, {0.1, -0.05, 0.02}, {2 * M_PI / 10, 0.3, 0}}) {
        const cplx want = 50.26548245743669 * sld * 6000.0 * sinc(q[0] * 5) * sinc(q[1] * 10) * sinc(q[2] * 15);
        const cplx got = f.getp()->evaluate_with({q[0], q[1], q[2]});
        // The tolerance is measured against the value at q = 0, whose volume is 10 * 20 * 30 =
        // 6000. One relative to |want| could not be met at the zero, where only rounding is left.
        EXPECT_LE(std::abs(got - want), 1e-14 * 50.26548245743669 * std::abs(sld) * 6000.0) << got << " " << want;
    }
    // The box holds the parameter that wx refers to, so this write must reach the next evaluation:
    // the volume becomes 12 * 20 * 30 = 7200 and the half width 6. At this q no factor is near
    // zero, so a relative tolerance serves.
    wx.getp()->set_value(12, true, false);
    const cplx want = 50.26548245743669 * sld * 7200.0 * sinc(0.1 * 6) * sinc(-0.05 * 10) * sinc(0.02 * 15);
    EXPECT_LE(std::abs(f.getp()->evaluate_with({0.1, -0.05, 0.02}) - want), 1e-14 * std::abs(want));
}

TEST(potential_builders, every_shape_builder_gives_the_volume_at_q_zero) {
    fixture_t t;
    const auto f = [&](double x) { return free_parameter(x); };
    const auto centre = [&](double z) { return vertex_t{f(0), f(0), f(z)}; };
    struct row_t {
        const char* shape;
        p::cplx_functor_t functor;
        // At q = 0 every phase is 1 and the form factor is the volume, so the expected value is
        // 16π * SLD * volume. For the pyramid that volume is 2 * (8 + 2 + 4) = 28.
        double volume;
    };
    std::vector<row_t> rows;
    rows.push_back(
        {"Sphere",
         p::make_sphere_potential(t.qx, t.qy, t.qz, amorphous(), source_t(), f(3), f(0), t.at_origin(), "s", ""),
         4.0 / 3.0 * M_PI * 27});
    rows.push_back({"Cylinder",
                    p::make_cylinder_potential(t.qx, t.qy, t.qz, amorphous(), source_t(), f(2), f(5), f(0), f(0),
                                               t.at_origin(), "c", ""),
                    M_PI * 4 * 5});
    // A frustum of height 6 from 4 x 2 to 2 x 1: h/3 (A0 + A1 + sqrt(A0 A1)).
    rows.push_back({"Pyramid",
                    p::make_pyramid_potential(t.qx, t.qy, t.qz, amorphous(), source_t(), f(4), f(2), f(2), f(1),
                                              centre(0), centre(6), f(0), f(0), f(0), t.at_origin(), "p", ""),
                    6.0 / 3.0 * (8 + 2 + 4)});
    // The reference is not const because both the evaluation and string_settings work on the
    // functor in the row itself.
    for (auto& row : rows) {
        const cplx got = row.functor.getp()->evaluate_with({0, 0, 0});
        const cplx want = 50.26548245743669 * sld * row.volume;
        EXPECT_LE(std::abs(got - want), 1e-10 * std::abs(want)) << row.shape << ": " << got << " vs " << want;
        const auto settings = string_settings(row.functor);
        // The potentials are named "s", "c" and "p", so a match on the row's shape name can only
        // come from further down, from the shape.
        EXPECT_NE(std::find(settings.begin(), settings.end(), std::pair<std::string, std::string>{"Name", row.shape}),
                  settings.end())
            << row.shape;
    }
}

TEST(potential_builders, a_geometry_potential_takes_an_empty_source) {
    fixture_t t;
    // Each call gives a separate parameter, so the three arguments below do not share one.
    const auto zero = [] { return parameter_t::make_from_value(0.0); };
    const geometry_t brick = ulvane::scattering::geometry::make_box_geometry(free_parameter(1), free_parameter(2),
                                                                             free_parameter(3), "00FF00", "brick", "",
                                                                             t.at_origin()[0], zero(), zero(), zero());
    auto f = p::make_shape_potential(t.qx, t.qy, t.qz, amorphous(), brick, free_parameter(0), free_parameter(0),
                                     free_parameter(0), t.at_origin(), "Potential", "");
    // The amorphous material does not ask its source.
    const cplx want = 50.26548245743669 * sld * 6.0;
    // The brick measures 1 x 2 x 3, so the form factor at q = 0 is its volume, 6.
    EXPECT_LE(std::abs(f.getp()->evaluate_with({0, 0, 0}) - want), 1e-12 * std::abs(want));
    const auto settings = string_settings(f);
    // The name found is neither the potential's "Potential" nor the geometry's "brick": the shape
    // wrapped around a given geometry has a name of its own.
    EXPECT_NE(std::find(settings.begin(), settings.end(), std::pair<std::string, std::string>{"Name", "Shape3D"}),
              settings.end());
}

TEST(potential_builders, a_potential_of_builder_shapes_cannot_be_saved) {
    fixture_t t;
    // The potential's own class is registered first, so that the refusal is left to the types
    // which the builder puts inside it.
    ulvane::scattering::potential::register_potential_classes();
    auto f = t.box(free_parameter(10));
    std::ostringstream stream;
    ulvane::core::serialization::output_archive_t ar(stream);
    try {
        ulvane::core::serialization::save_functor_t(ar, f);
        // Reached only when saving returns without throwing, which would otherwise let the test
        // pass unnoticed.
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        // rfind with start 0 can match only at the very beginning, so this checks a prefix; the
        // type name that follows it is not compared.
        EXPECT_EQ(std::string(e.what()).rfind("serializing failed: type has not been found for ", 0), 0u) << e.what();
    }
}

}  // namespace
