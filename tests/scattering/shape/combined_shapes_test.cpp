/*
 * Checks shapes made from other objects: a solid wrapping a polyhedral geometry, and the sum and
 * difference of two shapes. Form factors are built as functors of the fixture's wave-vector
 * variables, then evaluated at chosen points and compared with the closed box value times the
 * phase of the position. Meshes, copying and archiving are checked as well, including the cases
 * that must be refused.
 */
#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <vector>

#include "scattering/shape/shapes.h"
#include "ulvane/scattering/shape/combined_shape_h.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/shape/shape3d_shape_h.h"

namespace {

using namespace shapes;
using ulvane::scattering::make_box_shape;
using ulvane::scattering::make_shape3d_shape;
namespace sh = ulvane::scattering::shape;

class CombinedShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_shape_test_classes(); }
    wave_vector q;
};

shape_t box_at(double w, vertex_t position) {
    return make_box_shape(constant(w), constant(w), constant(w), constant(0), constant(0), constant(0), "FF0000",
                          std::move(position), "", "");
}

TEST_F(CombinedShapes, PolyhedralShapeIsItsGeometryMovedToThePosition) {
    shape_t cube =
        make_shape3d_shape(ff_nodes::cube(constant(1)), constant(0), constant(0), constant(0), at(5, 0, 0), "cube", "");
    C f = cube.build_form_factor(q.qx, q.qy, q.qz);
    // With the cube at x = 5 the phase angle is 5 · 0.3 = 1.5 at the first point and 5 · 12 = 60
    // at the second, more than nine turns, so a small error in the position shows clearly there.
    for (const auto& [x, y, z] : std::vector<std::array<double, 3>>{{0.3, 0.2, 0.1}, {12, 3, 1}}) {
        const complex expected = box_value(x, y, z, 1, 1, 1) * phase(x, y, z, 5, 0, 0);
        EXPECT_NEAR(std::abs(q(f, x, y, z) - expected), 0.0, 1e-13) << x;
    }
    EXPECT_NEAR(middle(cube.getp()->build_geometry()).x, 5, 1e-12);
}

// The geometry is shared with the caller until the shape is copied; the copy owns a clone.
TEST_F(CombinedShapes, PolyhedralShapeCopyAndRecord) {
    geometry_t geometry = ff_nodes::cube(constant(1));
    shape_t cube = make_shape3d_shape(geometry, constant(0), constant(0), constant(0), at(0, 0, 0), "", "");
    const auto& impl = dynamic_cast<const sh::shape3d_shape_h<shape_t>&>(*cube.getp());
    EXPECT_EQ(impl.geometry().getp(), geometry.getp());
    std::unique_ptr<shape_t> copy(cube.clone());
    const auto& cloned = dynamic_cast<const sh::shape3d_shape_h<shape_t>&>(*copy->getp());
    EXPECT_NE(cloned.geometry().getp(), geometry.getp());
    // Equal hashes show that the copy still uses the same parameter, unlike the geometry.
    EXPECT_EQ(cloned.parameters()[0].get_hash_int(), impl.parameters()[0].get_hash_int());
    EXPECT_EQ(error_of([&] { saved(cube); }), "not implemented");

    // An empty geometry can be archived while the filled one above is refused, so the round trip
    // of the parameters and the position uses a solid without one.
    shape_t without = make_shape3d_shape(geometry_t(), constant(0.5), constant(0), constant(0), at(1, 2, 3), "", "");
    shape_t back = loaded<shape_t>(saved(without));
    const auto& loaded_impl = dynamic_cast<const sh::shape3d_shape_h<shape_t>&>(*back.getp());
    EXPECT_TRUE(loaded_impl.geometry().empty());
    EXPECT_EQ(loaded_impl.parameters()[0].getp()->get_value(), 0.5);
    EXPECT_EQ(loaded_impl.get_position().z.getp()->get_value(), 3);
}

// Each member keeps the phase of its own position; the member position of the combination is
// not applied.
TEST_F(CombinedShapes, SumAndDifferenceOfTwoPlacedBoxes) {
    shape_t a = box_at(1, at(1, 0, 0));
    shape_t b = box_at(2, at(0, -1, 0));
    shape_t sum = shape_t::make_from_handler(std::make_unique<sh::shape_sum_h<shape_t>>(a, b, at(9, 9, 9)));
    shape_t diff = shape_t::make_from_handler(std::make_unique<sh::shape_diff_h<shape_t>>(a, b, at(9, 9, 9)));
    const double x = 0.4, y = 0.3, z = -0.2;
    // At this point q·r is 0.4 for a and −0.3 for b. Applying the combination's own (9, 9, 9)
    // would turn the result by a further 9 · (0.4 + 0.3 − 0.2) = 4.5 radians, far outside the
    // tolerance.
    const complex fa = box_value(x, y, z, 1, 1, 1) * phase(x, y, z, 1, 0, 0);
    const complex fb = box_value(x, y, z, 2, 2, 2) * phase(x, y, z, 0, -1, 0);
    C f_sum = sum.build_form_factor(q.qx, q.qy, q.qz);
    C f_diff = diff.build_form_factor(q.qx, q.qy, q.qz);
    EXPECT_NEAR(std::abs(q(f_sum, x, y, z) - (fa + fb)), 0.0, 1e-14);
    EXPECT_NEAR(std::abs(q(f_diff, x, y, z) - (fa - fb)), 0.0, 1e-14);
    EXPECT_FALSE(sum.getp()->build_geometry().polygons.empty());
    EXPECT_EQ(error_of([&] { saved(sum); }), "not implemented");
    EXPECT_EQ(error_of([&] { saved(diff); }), "not implemented");
}

TEST_F(CombinedShapes, DefaultCombinationsHaveEmptyMembers) {
    shape_t sum = shape_t::make_from_handler(std::make_unique<sh::shape_sum_h<shape_t>>());
    // A default combination can be created, but both builders need its members and fail on their
    // empty handles; its position is filled in all the same, with x at 0.
    EXPECT_TRUE(fails_on_empty_handle([&] { sum.build_form_factor(q.qx, q.qy, q.qz); }));
    EXPECT_TRUE(fails_on_empty_handle([&] { sum.getp()->build_geometry(); }));
    EXPECT_EQ(sum.getp()->get_position().x.getp()->get_value(), 0);
}

}  // namespace
