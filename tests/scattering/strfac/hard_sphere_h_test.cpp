/*
 * Builds a hard-sphere and a sticky-sphere node once per test over the same q, radius and volume
 * fraction, then changes those inputs and evaluates again. A changed input must therefore show up
 * in nodes that already exist. The remaining tests compare the written formula and check which
 * members a deep copy duplicates or shares.
 */
#include "ulvane/scattering/strfac/hard_sphere_h.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scattering/strfac/strfac_nodes.h"

namespace {

using namespace strfac_nodes;
namespace sf = ulvane::scattering::strfac;
using hard_sphere = sf::hard_sphere_h<R>;
using steaky_hard_sphere = sf::steaky_hard_sphere_h<R>;

struct spheres : ::testing::Test {
    variable_t q{"q"};
    parameter_t radius = free_parameter("R", 1.0);
    parameter_t volume_fraction = free_parameter("eta", 0.2);
    parameter_t stickiness = free_parameter("tau", 0.5);
    R hard = node<hard_sphere>({identity(q), radius, volume_fraction});
    R sticky = node<steaky_hard_sphere>({identity(q), radius, volume_fraction, stickiness});
};

// Sticky spheres at q = 0: (1 - eta)^4 / (1 + 2 eta - mu)^2, mu = lambda eta (1 - eta), with lambda
// the smaller root of Baxter's eta / 12 lambda^2 - (tau + eta / (1 - eta)) lambda + (1 + eta / 2) /
// (1 - eta)^2 = 0.
double sticky_at_0(double eta, double tau) {
    const double a = eta / 12, b = -(tau + eta / (1 - eta)), c = (1 + eta / 2) / ((1 - eta) * (1 - eta));
    // With a > 0 and b < 0 the minus sign picks the smaller root. For eta = 0.2, tau = 0.5: lambda
    // is about 2.422, mu about 0.3875 and S(0) about 0.3996. eta must not be 0, since a would
    // vanish.
    const double lambda = (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
    const double mu = lambda * eta * (1 - eta);
    return std::pow(1 - eta, 4) / ((1 + 2 * eta - mu) * (1 + 2 * eta - mu));
}

// Hard spheres: (1 - eta)^4 / (1 + 2 eta)^2 = 0.4096 / 1.96.
TEST_F(spheres, give_their_q_0_values_through_the_node) {
    q.set_value(0.0);
    EXPECT_NEAR(value(hard), 0.2089795918, 1e-10);
    EXPECT_DOUBLE_EQ(value(hard), 0.4096 / 1.96);
    EXPECT_NEAR(value(sticky), sticky_at_0(0.2, 0.5), 1e-12);
}

TEST_F(spheres, read_the_parameters_at_every_evaluation) {
    q.set_value(2.5);
    set(volume_fraction, 0.0);
    EXPECT_DOUBLE_EQ(value(hard), 1.0);
    EXPECT_EQ(value(sticky), 1.0);
    set(volume_fraction, 0.3);
    set(stickiness, 2.0);
    q.set_value(0.0);
    EXPECT_NEAR(value(hard), std::pow(0.7, 4) / (1.6 * 1.6), 1e-15);
    EXPECT_NEAR(value(sticky), sticky_at_0(0.3, 2.0), 1e-12);
}

TEST_F(spheres, write_their_formula_over_their_members) {
    EXPECT_EQ(hard.getp()->get_formula(), "hard_sphere(q, R, eta)");
    EXPECT_EQ(sticky.getp()->get_formula(), "steaky_hard_sphere(q, R, eta, tau)");
}

TEST_F(spheres, a_clone_copies_q_and_shares_the_free_parameters) {
    R copy(ulvane::core::deep_copy, hard);
    const auto& copied = dynamic_cast<const hard_sphere&>(*copy.getp()).members();
    const auto& original = dynamic_cast<const hard_sphere&>(*hard.getp()).members();
    EXPECT_NE(std::get<0>(copied).getp(), std::get<0>(original).getp());
    EXPECT_EQ(std::get<1>(copied).getp(), radius.getp());
    EXPECT_EQ(std::get<2>(copied).getp(), volume_fraction.getp());
    q.set_value(0.0);
    set(volume_fraction, 0.0);
    // At eta = 0 the result is 1 whatever q is. A copy still holding eta = 0.2 would give about
    // 0.209 here, so this shows that the new value reaches it.
    EXPECT_DOUBLE_EQ(value(copy), 1.0);
}

}  // namespace
