/*
 * Checks the functor that turns a position r into the complex factor exp(−i q·r), which places a
 * shape's form factor in space. The tests build it from three wave-vector variables and a vertex,
 * then compare its values with exact results or with the reference phase().
 */
#include "ulvane/scattering/shape/phase_functor.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>

#include "scattering/shape/shapes.h"
#include "ulvane/core/functor/complex_product.h"

namespace {

using namespace shapes;
using ulvane::scattering::shape::detail::make_phase_functor;

class PhaseFunctor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_shape_test_classes(); }
    wave_vector q;
};

TEST_F(PhaseFunctor, OriginGivesExactlyOne) {
    C f = make_phase_functor(q.qx, q.qy, q.qz, at(0, 0, 0));
    for (double k : {0.0, 1.5, -1e300}) EXPECT_EQ(q(f, k, 2 * k, -k), complex(1, 0)) << k;
}

TEST_F(PhaseFunctor, QuarterTurnIsMinusI) {
    C f = make_phase_functor(q.qx, q.qy, q.qz, at(1, 0, 0));
    const complex value = q(f, pi / 2, 7, 9);
    // cos(π/2) is about 6e-17 in double precision because π/2 is rounded, so the real part needs a
    // tolerance while the sine is exactly 1.
    EXPECT_NEAR(value.real(), 0.0, 1e-16);
    EXPECT_EQ(value.imag(), -1.0);
    EXPECT_EQ(f.getp()->get_formula(), "<unknown>");
}

TEST_F(PhaseFunctor, FollowsThePositionAndItsOwnVariables) {
    parameter_t x = free_parameter(1, "x");
    wave_vector k("kz", "ky", "kx");
    C f = make_phase_functor(k.qx, k.qy, k.qz, vertex_t(x, constant(2), constant(-3)));
    // q·r is 0.1 + 0.4 − 0.9 = −0.4 here and 0.4 + 0.4 − 0.9 = −0.1 once x is 4; the functor is
    // not rebuilt in between.
    EXPECT_NEAR(std::abs(k(f, 0.1, 0.2, 0.3) - phase(0.1, 0.2, 0.3, 1, 2, -3)), 0.0, 1e-15);
    set(x, 4);
    EXPECT_NEAR(std::abs(k(f, 0.1, 0.2, 0.3) - phase(0.1, 0.2, 0.3, 4, 2, -3)), 0.0, 1e-15);
    EXPECT_EQ(error_of([&] { make_phase_functor(k.qx, k.qy, k.qx, at(0, 0, 0)); }),
              "a wave-vector functor needs three distinct variables qx, qy, qz, got 2");
}

TEST_F(PhaseFunctor, HasNoRegisteredNameSoGraphsHoldingItCannotBeSaved) {
    C product = ulvane::core::functor::make_multiply_complex_functor(make_phase_functor(q.qx, q.qy, q.qz, at(1, 0, 0)),
                                                                     make_phase_functor(q.qx, q.qy, q.qz, at(0, 1, 0)));
    // The angles of the factors add up: 0.5 + 0.25 = 0.75.
    EXPECT_NEAR(std::abs(q(product, 0.5, 0.25, 0) - phase(0.5, 0.25, 0, 1, 1, 0)), 0.0, 1e-15);
    EXPECT_TRUE(
        error_of([&] { ff_nodes::saved(product); }).starts_with("serializing failed: type has not been found for "));
}

}  // namespace
