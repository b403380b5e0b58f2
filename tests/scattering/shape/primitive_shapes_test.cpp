/*
 * Checks boxes, spheres and cylinders from the factory functions: form factor, mesh, settings,
 * archive record and copy. A shape holds parameter handles, and build_form_factor wires them into
 * a functor of the wave-vector variables; the mesh comes separately from build_geometry, which for
 * spheres and cylinders depends on the slice count. Archives carry the parameters and the position
 * but no settings, so a loaded shape starts from the factory ones. Registration runs once before
 * the first test, while the wave-vector variables are new for each test.
 */
#include "ulvane/scattering/shape/primitive_shapes.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scattering/shape/shapes.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/scattering/shape/combined_shape_h.h"
#include "ulvane/scattering/shape/shape3d_shape_h.h"

namespace {

using namespace shapes;
using ulvane::scattering::make_box_shape;
using ulvane::scattering::make_cylinder_shape;
using ulvane::scattering::make_sphere_shape;
namespace sh = ulvane::scattering::shape;

class PrimitiveShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_shape_test_classes(); }
    wave_vector q;
};

// The default edge lengths 1, 2 and 3 differ, so a mix-up of axes changes the form factor. Passing
// a free parameter as wx lets a test watch a later change or the sharing between copies.
shape_t box_at(vertex_t position, parameter_t wx = constant(1)) {
    return make_box_shape(wx, constant(2), constant(3), constant(0), constant(0), constant(0), "FF0000",
                          std::move(position), "box", "notes");
}

TEST_F(PrimitiveShapes, BoxFormFactorCarriesThePhaseOfItsPosition) {
    C at_origin = box_at(at(0, 0, 0)).build_form_factor(q.qx, q.qy, q.qz);
    EXPECT_EQ(q(at_origin, 0.3, -0.4, 0.5), complex(box_value(0.3, -0.4, 0.5, 1, 2, 3), 0));
    C moved = box_at(at(1, 2, 3)).build_form_factor(q.qx, q.qy, q.qz);
    // q·r = 0.3 · 1 − 0.4 · 2 + 0.5 · 3 = 1, so a missing phase would be far outside the
    // tolerance.
    const complex expected = box_value(0.3, -0.4, 0.5, 1, 2, 3) * phase(0.3, -0.4, 0.5, 1, 2, 3);
    EXPECT_NEAR(std::abs(q(moved, 0.3, -0.4, 0.5) - expected), 0.0, 1e-15);
}

TEST_F(PrimitiveShapes, SphereAndCylinderFormFactors) {
    C sphere =
        make_sphere_shape(constant(1), constant(0), "FF0000", at(0, 0, 2), "", "").build_form_factor(q.qx, q.qy, q.qz);
    // For a unit ball the form factor is 4π (sin q − q cos q)/q³; at q = π this is 4π · π/π³ =
    // 4/π.
    EXPECT_NEAR(std::abs(q(sphere, 0, 0, pi) - 4 / pi * phase(0, 0, pi, 0, 0, 2)), 0.0, 1e-14);
    C cylinder = make_cylinder_shape(constant(1), constant(2), constant(0), constant(0), "FF0000", at(0, 0, 0), "", "")
                     .build_form_factor(q.qx, q.qy, q.qz);
    // At q = 0 the form factor is the volume, π · 1² · 2. This also tells the radius from the
    // height: swapped, they would give 4π.
    EXPECT_NEAR(q(cylinder, 0, 0, 0).real(), 2 * pi, 1e-14);
}

TEST_F(PrimitiveShapes, ParameterChangeReachesAFormFactorBuiltBefore) {
    parameter_t wx = free_parameter(1, "wx");
    C f = box_at(at(0, 0, 0), wx).build_form_factor(q.qx, q.qy, q.qz);
    set(wx, 3);
    // The functor was built while wx was 1 and is not rebuilt, so the value for width 3 shows that
    // it holds the parameter itself rather than a number taken at building.
    EXPECT_NEAR(q(f, 0.5, 0, 0).real(), box_value(0.5, 0, 0, 3, 2, 3), 1e-14);
}

// Each mesh is the one built at the origin moved by the position (the tessellations of the
// sphere and the cylinder are not symmetric about their centres, so compare with the origin's).
TEST_F(PrimitiveShapes, MeshesSitAtThePosition) {
    const auto box = [](vertex_t p) { return box_at(std::move(p)); };
    const auto sphere = [](vertex_t p) {
        return make_sphere_shape(constant(1), constant(0), "FF0000", std::move(p), "", "");
    };
    const auto cylinder = [](vertex_t p) {
        return make_cylinder_shape(constant(1), constant(2), constant(0), constant(0), "FF0000", std::move(p), "", "");
    };
    for (const auto& make : std::vector<std::function<shape_t(vertex_t)>>{box, sphere, cylinder}) {
        const auto origin = middle(make(at(0, 0, 0)).getp()->build_geometry());
        const auto moved = middle(make(at(1, 2, 3)).getp()->build_geometry());
        EXPECT_NEAR(moved.x - origin.x, 1, 1e-9);
        EXPECT_NEAR(moved.y - origin.y, 2, 1e-9);
        EXPECT_NEAR(moved.z - origin.z, 3, 1e-9);
    }
    // The box mesh is symmetric about its centre, so its middle can be compared with the position
    // directly and to a tighter tolerance.
    EXPECT_NEAR(middle(box(at(1, 2, 3)).getp()->build_geometry()).x, 1, 1e-12);
}

TEST_F(PrimitiveShapes, SliceCountsAreBounded) {
    shape_t sphere = make_sphere_shape(constant(1), constant(0), "FF0000", at(0, 0, 0), "", "");
    std::vector<ulvane::core::setting_t> settings;
    sphere.visit_settings([&](ulvane::core::setting_t& s) { settings.push_back(s); }, 0);
    ASSERT_EQ(settings.size(), 5u);  // "Name", "Notes", "Number of slices", "Number of stacks", "Color"
    EXPECT_EQ(settings[2].getp()->get_name(), "Number of slices");
    EXPECT_EQ(settings[2].get_int_value(), 15);
    EXPECT_EQ(settings[4].get_string_value(), "FF0000");
    // Five is the smallest count accepted: 4 throws and 5 is stored. The constructor called below
    // with 4 slices fails as well.
    EXPECT_ANY_THROW(settings[2].getp()->set_value(4, false));
    settings[2].getp()->set_value(5, false);
    EXPECT_EQ(settings[2].get_int_value(), 5);
    EXPECT_NE(error_of([] { sh::sphere_shape_h<shape_t>(constant(1), constant(0), 4, 15, "FF0000", at(0, 0, 0)); }),
              "<no exception>");
}

// A shape's counts allow up to 2^31 - 1; its mesh beyond the polygon limit is refused with the
// geometry's message, also for a shape read back from an archive (whose record holds no counts:
// it loads with the factory's 15) and for a sum over it. The form factor needs no mesh and keeps
// its value, the ball's volume at q = 0.
TEST_F(PrimitiveShapes, MeshBeyondThePolygonLimitIsRefused) {
    shape_t sphere = loaded<shape_t>(saved(make_sphere_shape(constant(1), constant(0), "FF0000", at(0, 0, 0), "", "")));
    shape_t cylinder =
        make_cylinder_shape(constant(1), constant(2), constant(0), constant(0), "FF0000", at(0, 0, 0), "", "");
    // At 15 stacks a slice takes 54 polygons, so the factory mesh has 15 · 54 = 810. With
    // 100000000 slices the same rule gives 5400000000, which does not fit in 32 bits, so the count
    // has to be computed in a wider type before it is compared with the limit.
    EXPECT_EQ(sphere.getp()->build_geometry().polygons.size(), 810u);
    // The settings accept the large count; the refusal comes when the mesh is built.
    for (shape_t* shape : {&sphere, &cylinder})
        shape->visit_settings(
            [](ulvane::core::setting_t& s) {
                if (s.getp()->get_name() == "Number of slices") s.getp()->set_value(100000000, false);
            },
            0);
    EXPECT_EQ(error_of([&] { sphere.getp()->build_geometry(); }),
              "sphere mesh refused: \"Number of slices\" 100000000 and \"Number of stacks\" 15 make 5400000000 "
              "polygons, more than the limit of 1048576");
    const std::string cylinder_refusal =
        "cylinder mesh refused: \"Number of slices\" 100000000 make 300000000 polygons, more than the limit of 1048576";
    EXPECT_EQ(error_of([&] { cylinder.getp()->build_geometry(); }), cylinder_refusal);
    // The box member can be meshed, so the refusal comes from the cylinder and must pass through
    // the sum with its message unchanged.
    shape_t sum = shape_t::make_from_handler(
        std::make_unique<sh::shape_sum_h<shape_t>>(box_at(at(0, 0, 0)), cylinder, at(0, 0, 0)));
    EXPECT_EQ(error_of([&] { sum.getp()->build_geometry(); }), cylinder_refusal);
    C f = sphere.build_form_factor(q.qx, q.qy, q.qz);
    EXPECT_NEAR(q(f, 0, 0, 0).real(), 4 * pi / 3, 1e-14);
}

// The record holds the nine parameters only: "Name" is dropped, and the loaded shape has the
// factory settings, so its form factor and mesh still work.
TEST_F(PrimitiveShapes, BoxRoundTripKeepsItsParameters) {
    // The nine numbers are all different, so two of them swapped in the record would show in the
    // list compared below.
    shape_t box = make_box_shape(constant(1), constant(2), constant(3), constant(0.1), constant(0.2), constant(0.3),
                                 "00FF00", at(4, 5, 6), "named", "");
    shape_t back = loaded<shape_t>(saved(box));
    EXPECT_EQ(back.get_name(), "");
    auto* impl = dynamic_cast<sh::box_shape_h<shape_t>*>(back.getp());
    ASSERT_NE(impl, nullptr);
    std::vector<double> values;
    // parameters() yields the first six numbers; the position is held apart from them and is
    // appended to complete the nine.
    for (const parameter_t& p : impl->parameters()) values.push_back(p.getp()->get_value());
    for (const parameter_t* p : {&impl->get_position().x, &impl->get_position().y, &impl->get_position().z})
        values.push_back(p->getp()->get_value());
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 0.1, 0.2, 0.3, 4, 5, 6}));
    // The box was made with 00FF00, so finding FF0000 here shows that the colour was not carried
    // over.
    EXPECT_EQ(impl->own_settings()[0].get_string_value(), "FF0000");
    C before = box.build_form_factor(q.qx, q.qy, q.qz);
    C after = back.build_form_factor(q.qx, q.qy, q.qz);
    EXPECT_EQ(q(after, 0.7, 0.1, -0.2), q(before, 0.7, 0.1, -0.2));
    EXPECT_FALSE(back.getp()->build_geometry().polygons.empty());
}

// The records as written by hand: each parameter, then the position's x, y, z, with no base
// part and no count (the solid of a geometry writes its geometry handle first); read and written
// again they are the same bytes, and the children are the parameters in record order.
TEST_F(PrimitiveShapes, RecordsAreTheParametersThenThePosition) {
    namespace se = ulvane::core::serialization;
    // The values are written one after the other without names, so a value's place in the list is
    // what decides which parameter it becomes.
    const auto record = [](bool with_geometry, std::vector<double> values) {
        return archive_bytes::write([&](se::output_archive_t& ar) {
            if (with_geometry) se::save_geometry_t(ar, geometry_t());
            for (double v : values) se::save_parameter_t(ar, constant(v));
        });
    };
    sh::sphere_shape_h<shape_t> sphere;
    const std::string sphere_bytes = record(false, {1.5, 0.2, 4, 5, 6});
    // resaved loads the bytes into the default-built sphere before writing it out again, so the
    // child values on the next line are the loaded ones; the two checks must stay in this order.
    EXPECT_EQ(archive_bytes::hex(resaved(sphere, sphere_bytes)), archive_bytes::hex(sphere_bytes));
    EXPECT_EQ(child_values(sphere), (std::vector<double>{1.5, 0.2, 4, 5, 6}));

    sh::shape3d_shape_h<shape_t> solid;
    // The record starts with an empty geometry handle, which adds nothing to the child values: six
    // numbers go in and six come out.
    const std::string solid_bytes = record(true, {0.1, 0.2, 0.3, -1, -2, -3});
    EXPECT_EQ(archive_bytes::hex(resaved(solid, solid_bytes)), archive_bytes::hex(solid_bytes));
    EXPECT_EQ(child_values(solid), (std::vector<double>{0.1, 0.2, 0.3, -1, -2, -3}));
}

TEST_F(PrimitiveShapes, SphereAndCylinderRoundTrip) {
    const std::vector<shape_t> shapes{
        make_sphere_shape(constant(1.5), constant(0.2), "FF0000", at(1, 0, 0), "", ""),
        make_cylinder_shape(constant(1), constant(2), constant(0.1), constant(0.2), "FF0000", at(0, 1, 0), "", ""),
    };
    for (const shape_t& shape : shapes) {
        C before = shape.build_form_factor(q.qx, q.qy, q.qz);
        // The loaded shape is a temporary that is gone after this statement, while the functor is
        // evaluated on the next line, so the functor has to keep the parameters it needs alive by
        // itself.
        C after = loaded<shape_t>(saved(shape)).build_form_factor(q.qx, q.qy, q.qz);
        EXPECT_EQ(q(after, 0.3, 0.4, 0.5), q(before, 0.3, 0.4, 0.5));
    }
}

TEST_F(PrimitiveShapes, CloneSharesParameters) {
    parameter_t wx = free_parameter(1, "wx");
    shape_t box = box_at(at(0, 0, 0), wx);
    std::unique_ptr<shape_t> copy(box.clone());
    auto* impl = dynamic_cast<sh::box_shape_h<shape_t>*>(copy->getp());
    ASSERT_NE(impl, nullptr);
    EXPECT_NE(copy->getp(), box.getp());
    // The handler is a new object but the parameter is not: writing 5 through the clone below
    // changes the caller's wx, and with it the original box.
    EXPECT_EQ(impl->parameters()[0].get_hash_int(), wx.get_hash_int());
    set(impl->parameters()[0], 5);
    EXPECT_EQ(wx.getp()->get_value(), 5);
}

TEST_F(PrimitiveShapes, EmptyHandlesAndVariablesAreRefused) {
    EXPECT_TRUE(fails_on_empty_handle([&] { shape_t().build_form_factor(q.qx, q.qy, q.qz); }));
    // clone() hands over an owning raw pointer, hence the delete; on an empty handle the call
    // fails before there is anything to free.
    EXPECT_TRUE(fails_on_empty_handle([&] { delete shape_t().clone(); }));
    // Passing qy twice leaves two distinct variables, and the refusal comes from building the form
    // factor, before any evaluation.
    EXPECT_EQ(error_of([&] { box_at(at(0, 0, 0)).build_form_factor(q.qx, q.qy, q.qy); }),
              "a wave-vector functor needs three distinct variables qx, qy, qz, got 2");
    // A default-built box has empty parameter handles. Its form factor can still be built, and the
    // failure comes when the functor is evaluated, unlike a default sum, which fails while
    // building.
    shape_t loaded_default = shape_t::make_from_handler(std::make_unique<sh::box_shape_h<shape_t>>());
    C f = loaded_default.build_form_factor(q.qx, q.qy, q.qz);
    EXPECT_TRUE(fails_on_empty_handle([&] { q(f, 0, 0, 0); }));
}

}  // namespace
