/*
 * Checks pyramid shapes against solids whose form factor is known in closed form. Several tests
 * give the bottom and top equal widths, so the solid becomes a cube whose transform is a product
 * of sincs and a phase. A shape is built from its parameters, turned into a form factor on the
 * variables of the fixture's q, then evaluated point by point or over an array. The other tests
 * look at the mesh, a save and load, and a clone.
 */
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <memory>
#include <vector>

#include "scattering/shape/shapes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/scattering/shape/pyramid_shape_h.h"

namespace {

using namespace shapes;
using ulvane::scattering::make_pyramid_shape;
namespace sh = ulvane::scattering::shape;

class PyramidShape : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, whereas q is constructed anew for each test.
    static void SetUpTestSuite() { register_shape_test_classes(); }
    wave_vector q;
};

// Widths 2 between the given centres: a 2 × 2 × 2 cube whatever the axis.
shape_t cube_pyramid(vertex_t bottom, vertex_t top, vertex_t position = at(0, 0, 0)) {
    // The four widths come in pairs, bottom then top for one side and bottom then top for the
    // other. The height is not passed: it is the distance between the two centres, so the solid is
    // a cube only when they lie 2 apart.
    return make_pyramid_shape(constant(2), constant(2), constant(2), constant(2), std::move(bottom), std::move(top),
                              constant(0), constant(0), constant(0), "FF0000", std::move(position), "pyramid", "");
}

// The cube of edge 2 centred on c: 8 sinc(qx) sinc(qy) sinc(qz) exp(−i q·c).
complex cube_value(double qx, double qy, double qz, double cx, double cy, double cz) {
    // Half the edge is 1, so each axis contributes the integral of exp(−i q t) for t from −1 to 1,
    // which is 2 sinc(q). The three factors of 2 give the 8, the volume reached at q = 0.
    return 8 * sinc(qx) * sinc(qy) * sinc(qz) * phase(qx, qy, qz, cx, cy, cz);
}

// Points on both sides of |q|·size = 10 (size √6 about the origin, √2 + … about the middle).
const std::vector<std::array<double, 3>> points{{0.3, 0.2, 0.5}, {1.1, -0.7, 2.3}, {3.0, 2.0, 4.0}, {0, 0, 7}};

TEST_F(PyramidShape, UprightIsTheBoxAboveTheOrigin) {
    C f = cube_pyramid(at(0, 0, 0), at(0, 0, 2)).build_form_factor(q.qx, q.qy, q.qz);
    // With size √6 the first two points give about 1.5 and 6.5, below 10, and the last two about
    // 13.2 and 17.1, above it. The modulus of the complex difference bounds the real and imaginary
    // parts together, so a wrong phase fails as well.
    for (const auto& [x, y, z] : points)
        EXPECT_NEAR(std::abs(q(f, x, y, z) - cube_value(x, y, z, 0, 0, 1)), 0.0, 1e-10) << x << " " << y << " " << z;
}

// Each worker copy of the placed form factor builds its own mesh cache and reads its own cells.
TEST_F(PyramidShape, ParallelEvaluationMatchesTheBox) {
    C f = cube_pyramid(at(0, 0, 0), at(0, 0, 2), at(1, 0, 0)).build_form_factor(q.qx, q.qy, q.qz);
    f.getp()->set_num_threads(2);
    ulvane::core::array_t<double> coordinates(3 * points.size());
    // Coordinates lie point by point, x, y, z in turn: the y of point 2 goes to index 3·2 + 1 = 7.
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) coordinates.data()[3 * i + k] = points[i][k];
    ulvane::core::array_t<complex> out(points.size());
    f.getp()->evaluate_array(coordinates, out, false);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& [x, y, z] = points[i];
        EXPECT_NEAR(std::abs(out.data()[i] - cube_value(x, y, z, 1, 0, 1)), 0.0, 1e-10) << i;
    }
}

TEST_F(PyramidShape, AxisAlongXAndAPositionMoveTheSolid) {
    // The axis puts the centre at (1, 0, 0) and the position adds (0, 0, 5), hence the expected
    // centre (1, 0, 5).
    C f = cube_pyramid(at(0, 0, 0), at(2, 0, 0), at(0, 0, 5)).build_form_factor(q.qx, q.qy, q.qz);
    for (const auto& [x, y, z] : points)
        EXPECT_NEAR(std::abs(q(f, x, y, z) - cube_value(x, y, z, 1, 0, 5)), 0.0, 1e-10) << x << " " << y << " " << z;
}

// A frustum with a bottom of 2 × 2 and a top of 0 × 0, height 3: the square pyramid of volume 4.
TEST_F(PyramidShape, PointedPyramidHasAThirdOfItsPrismsVolume) {
    shape_t pointed = make_pyramid_shape(constant(2), constant(0), constant(2), constant(0), at(0, 0, 0), at(0, 0, 3),
                                         constant(0), constant(0), constant(0), "FF0000", at(0, 0, 0), "", "");
    C f = pointed.build_form_factor(q.qx, q.qy, q.qz);
    EXPECT_NEAR(q(f, 0, 0, 0).real(), 4.0, 1e-12);
    // The centroid lies a quarter of the height above the base: F ≈ V (1 − i qz·3/4) for small qz.
    const complex small = q(f, 0, 0, 1e-4);
    // Dividing by the real part cancels the volume and leaves −7.5e-5. The next term grows with
    // the cube of qz and stays below 1e-12, inside the tolerance.
    EXPECT_NEAR(small.imag() / small.real(), -1e-4 * 0.75, 1e-11);
}

TEST_F(PyramidShape, MeshFollowsTheAxisAndThePosition) {
    // Along z the cube spans 0 to 2, so its middle is 1 before the position adds 3.
    const auto centre = middle(cube_pyramid(at(0, 0, 0), at(0, 0, 2), at(1, 2, 3)).getp()->build_geometry());
    EXPECT_NEAR(centre.x, 1, 1e-9);
    EXPECT_NEAR(centre.y, 2, 1e-9);
    EXPECT_NEAR(centre.z, 4, 1e-9);
}

TEST_F(PyramidShape, RoundTripRestoresAllSixteenParameters) {
    shape_t pyramid =
        make_pyramid_shape(constant(2), constant(1), constant(3), constant(1.5), at(0.1, 0.2, 0.3), at(0.4, 0.5, 2.6),
                           constant(0.01), constant(0.02), constant(0.03), "FF0000", at(7, 8, 9), "", "");
    shape_t back = loaded<shape_t>(saved(pyramid));
    auto* impl = dynamic_cast<sh::pyramid_shape_h<shape_t>*>(back.getp());
    ASSERT_NE(impl, nullptr);
    std::vector<double> values;
    // This list holds 13 values: four widths, two centres of three coordinates and three more. The
    // position is not among them, so its three coordinates are read separately to make 16.
    for (const parameter_t& p : impl->parameters()) values.push_back(p.getp()->get_value());
    for (const parameter_t* p : {&impl->get_position().x, &impl->get_position().y, &impl->get_position().z})
        values.push_back(p->getp()->get_value());
    EXPECT_EQ(values, (std::vector<double>{2, 1, 3, 1.5, 0.1, 0.2, 0.3, 0.4, 0.5, 2.6, 0.01, 0.02, 0.03, 7, 8, 9}));
    C before = pyramid.build_form_factor(q.qx, q.qy, q.qz);
    C after = back.build_form_factor(q.qx, q.qy, q.qz);
    EXPECT_EQ(q(after, 0.3, 0.1, 0.2), q(before, 0.3, 0.1, 0.2));
}

// The copy shares every parameter handle, expressions included.
TEST_F(PyramidShape, CloneSharesAllSixteenParameters) {
    // The sum depends on the width and serves both as a width and as the x of the position, so
    // sharing is checked inside the parameter list and outside it.
    parameter_t width = free_parameter(2, "w");
    parameter_t sum = ulvane::core::make_plus_parameter(width, constant(1));
    shape_t pyramid =
        make_pyramid_shape(width, sum, constant(2), constant(2), at(0, 0, 0), at(0, 0, 2), constant(0), constant(0),
                           constant(0), "FF0000", vertex_t(sum, constant(0), constant(0)), "", "");
    std::unique_ptr<shape_t> copy(pyramid.clone());
    const auto& original = dynamic_cast<sh::pyramid_shape_h<shape_t>&>(*pyramid.getp());
    const auto& cloned = dynamic_cast<sh::pyramid_shape_h<shape_t>&>(*copy->getp());
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_EQ(cloned.parameters()[i].get_hash_int(), original.parameters()[i].get_hash_int()) << i;
    EXPECT_EQ(cloned.get_position().x.get_hash_int(), sum.get_hash_int());
    EXPECT_EQ(cloned.own_settings()[0].get_hash_int(), original.own_settings()[0].get_hash_int());
    set(cloned.parameters()[0], 4);
    // The write went through the clone's handle; seeing it in the original variable proves that
    // both refer to one parameter.
    EXPECT_EQ(width.getp()->get_value(), 4);
}

}  // namespace
