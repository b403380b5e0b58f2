// Filon-Fourier integral nodes over [0, infinity): values against closed forms for every kind and
// rule, omega 0 and negative omega, the complex nodes' joined status, and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <string>

#include "core/integration/filon_fixture.h"
#include "support/promises.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace filon_fixture;
namespace msg = in::messages;

class filon_fourier_nodes_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

R divided(R a, R b) { return node<fn::divide_functor_h<R, R, R>>(std::move(a), std::move(b)); }

// e^-x: 1/(1 + w^2) against the cosine, w/(1 + w^2) against the sine.
TEST_F(filon_fourier_nodes_test, every_kind_and_rule_meets_the_transforms_of_a_decaying_exponential) {
    // 1 + w^2 is 7.25 here, so the cosine gives 1 / 7.25, about 0.138, and the sine 2.5 / 7.25,
    // about 0.345.
    const double w = 2.5;
    // Node can't be deduced from the arguments, so each call names it through template operator();
    // operand then makes omega a functor or a parameter, as the node type asks.
    const auto run = [&]<class Node>(double exact, const char* what) {
        const variable_t x("x");
        auto f = fourier<Node>(exp(constant(-1.0) * identity(x)), x, operand<typename Node::omega_type>(w),
                               filon_settings(1e-8));
        EXPECT_NEAR(f.getp()->evaluate(), exact, 1e-8) << what << " rule " << Node::samples;
        EXPECT_TRUE(status(f).ok()) << what << " rule " << Node::samples << ": " << status(f).message();
        EXPECT_EQ(status(f).message(), "");
    };
    for_each_rule([&]<std::size_t N>() {
        run.template operator()<ULVANE_FILON_FOURIER_COS_F(N)>(1.0 / 7.25, "cos");
        run.template operator()<ULVANE_FILON_FOURIER_COS_F_OMEGAF(N)>(1.0 / 7.25, "cos omegaf");
        run.template operator()<ULVANE_FILON_FOURIER_SIN_F(N)>(2.5 / 7.25, "sin");
        run.template operator()<ULVANE_FILON_FOURIER_SIN_F_OMEGAF(N)>(2.5 / 7.25, "sin omegaf");
    });
}

// At omega 1e-3 the first cycle is pi / omega, about 3142, long; the integrands live on [0, 20].
// x e^-x: (1 - w^2) / (1 + w^2)^2 (cosine), 2w / (1 + w^2)^2 (sine); e^(-x^2) against the sine:
// Dawson's F(w/2) = y - 2y^3/3 + 4y^5/15 - ... at y = w/2.
TEST_F(filon_fourier_nodes_test, a_small_frequency_keeps_the_promises_of_the_status) {
    const variable_t x("x");
    // At y = 5e-4 the first term left out of the series below, 4y^5/15, is about 8e-18, far under
    // the tolerance.
    const double w = 1e-3, y = w / 2.0, tolerance = 1e-8;
    const auto check = [&]<class Node>(const R& f, double exact) {
        R n = fourier<Node>(f, x, P::make_from_value(w), filon_settings(tolerance));
        const double value = n.getp()->evaluate();
        // Value, reported error and ok flag are judged together against the closed form, since
        // closeness alone would not show whether the status tells the truth.
        EXPECT_TRUE(ulvane::test::keeps_its_promises(value, status(n).abserr(), status(n).ok(), exact, tolerance))
            << "rule " << Node::samples << ": " << status(n).message();
    };
    const R x_decay = identity(x) * exp(constant(-1.0) * identity(x));
    const R gaussian = exp(constant(-1.0) * identity(x) * identity(x));
    for_each_rule([&]<std::size_t N>() {
        // With w^2 = 1e-6 the cosine comes to about 0.999997 and the sine to about 0.002.
        check.template operator()<ULVANE_FILON_FOURIER_COS_F(N)>(x_decay,
                                                                 (1.0 - w * w) / ((1.0 + w * w) * (1.0 + w * w)));
        check.template operator()<ULVANE_FILON_FOURIER_SIN_F(N)>(x_decay, 2.0 * w / ((1.0 + w * w) * (1.0 + w * w)));
        check.template operator()<ULVANE_FILON_FOURIER_SIN_F(N)>(gaussian, y - 2.0 * y * y * y / 3.0);
    });
}

// Both are pi / (2 e) at omega 1; the sine's integrand decays only as 1/x.
TEST_F(filon_fourier_nodes_test, slowly_decaying_integrands_meet_their_transforms) {
    const variable_t x("x");
    const double exact = std::numbers::pi / (2.0 * std::numbers::e);
    const R one_plus_x2 = constant(1.0) + identity(x) * identity(x);
    R c = fourier<ULVANE_FILON_FOURIER_COS_F(15)>(divided(constant(1.0), one_plus_x2), x, P::make_from_value(1.0),
                                                  filon_settings(1e-8));
    EXPECT_NEAR(c.getp()->evaluate(), exact, 1e-8);
    EXPECT_TRUE(status(c).ok()) << status(c).message();
    R s = fourier<ULVANE_FILON_FOURIER_SIN_F(15)>(divided(identity(x), one_plus_x2), x, P::make_from_value(1.0),
                                                  filon_settings(1e-8));
    // The bound is ten times the tolerance asked for, wider than for the cosine, yet the status
    // must still be ok.
    EXPECT_NEAR(s.getp()->evaluate(), exact, 1e-7);
    EXPECT_TRUE(status(s).ok()) << status(s).message();
}

// Omega 0 is a case of its own: cos 0 is 1, so the cosine node becomes the plain integral of e^-x,
// which is 1, while sin 0 is 0 and the sine node gives 0 with no error.
TEST_F(filon_fourier_nodes_test, omega_zero_and_negative_omega) {
    const variable_t x("x");
    const R decay = exp(constant(-1.0) * identity(x));
    using Cos = ULVANE_FILON_FOURIER_COS_F(21);
    using Sin = ULVANE_FILON_FOURIER_SIN_F(21);
    R c0 = fourier<Cos>(decay, x, P::make_from_value(0.0), filon_settings(1e-8));
    EXPECT_NEAR(c0.getp()->evaluate(), 1.0, 1e-8);
    EXPECT_TRUE(status(c0).ok());
    // The plain integral still needs a tolerance it can reach; with 0 the node gives the value 0
    // and a failed status, not a best effort.
    R c0_exact = fourier<Cos>(decay, x, P::make_from_value(0.0), filon_settings(0.0));
    EXPECT_EQ(c0_exact.getp()->evaluate(), 0.0);
    EXPECT_FALSE(status(c0_exact).ok());
    EXPECT_EQ(status(c0_exact).message(), msg::tolerance_unreachable);
    // Even a tolerance of -1 passes: the zero is exact, so the tolerance plays no part.
    R s0 = fourier<Sin>(decay, x, P::make_from_value(0.0), filon_settings(-1.0));
    EXPECT_EQ(s0.getp()->evaluate(), 0.0);
    EXPECT_TRUE(status(s0).ok());
    EXPECT_EQ(status(s0).abserr(), 0.0);

    const auto value = [&]<class Node>(double w) {
        R f = fourier<Node>(decay, x, P::make_from_value(w), filon_settings(1e-9));
        return f.getp()->evaluate();
    };
    // The sine is odd in omega and the cosine even. The comparison is exact, so a negative omega
    // may flip the sign of the sine's result but not change a last bit.
    EXPECT_EQ(value.template operator()<Sin>(-1.5), -value.template operator()<Sin>(1.5));
    EXPECT_EQ(value.template operator()<Cos>(-1.5), value.template operator()<Cos>(1.5));
    // Without a positive tolerance no cycle can pass: refused at once.
    R unreachable = fourier<Cos>(decay, x, P::make_from_value(1.0), filon_settings(0.0));
    unreachable.getp()->evaluate();
    EXPECT_FALSE(status(unreachable).ok());
    EXPECT_EQ(status(unreachable).message(), msg::tolerance_unreachable);
}

TEST_F(filon_fourier_nodes_test, complex_nodes_integrate_by_parts_and_join_the_status) {
    const variable_t x("x");
    // Real part e^-x, imaginary part 2 e^-x: the transform found in the real part appears doubled
    // in the imaginary one, such as 1 / 7.25 and 2 / 7.25.
    const C f = constant(complex(1.0, 2.0)) * exp(constant(-1.0) * identity(x));
    using Cos = ULVANE_FILON_FOURIER_COS_CF(15);
    using Sin = ULVANE_FILON_FOURIER_SIN_CF(15);
    C c = fourier<Cos>(f, x, P::make_from_value(2.5), filon_settings(1e-9));
    const complex cv = c.getp()->evaluate();
    EXPECT_NEAR(cv.real(), 1.0 / 7.25, 1e-9);
    EXPECT_NEAR(cv.imag(), 2.0 / 7.25, 1e-9);
    EXPECT_TRUE(status(c).ok()) << status(c).message();
    C s = fourier<Sin>(f, x, P::make_from_value(2.5), filon_settings(1e-9));
    const complex sv = s.getp()->evaluate();
    EXPECT_NEAR(sv.real(), 2.5 / 7.25, 1e-9);
    EXPECT_NEAR(sv.imag(), 5.0 / 7.25, 1e-9);

    // Both parts fail, and the joined text names each with its prefix, real first. The wording is
    // compared as literal text, so rewording the message means changing it here too.
    C both_fail = fourier<Cos>(f, x, P::make_from_value(0.0), filon_settings(0.0));
    EXPECT_EQ(both_fail.getp()->evaluate(), complex(0.0, 0.0));
    EXPECT_FALSE(status(both_fail).ok());
    EXPECT_EQ(status(both_fail).message(),
              "real: tolerance cannot be achieved with given epsabs and epsrel; "
              "imag: tolerance cannot be achieved with given epsabs and epsrel");
    // Zero frequency settles both parts before the tolerance matters, and two parts without a
    // message join to an empty text, with no prefixes.
    C sine_zero = fourier<Sin>(f, x, P::make_from_value(0.0), filon_settings(0.0));
    EXPECT_EQ(sine_zero.getp()->evaluate(), complex(0.0, 0.0));
    EXPECT_TRUE(status(sine_zero).ok());
    EXPECT_EQ(status(sine_zero).message(), "");

    // A real integrand: the imaginary run integrates zeros and adds no error.
    C real_only = fourier<Sin>(constant(complex(1.0)) * exp(constant(-1.0) * identity(x)), x, P::make_from_value(2.5),
                               filon_settings(1e-9));
    R real_node = fourier<ULVANE_FILON_FOURIER_SIN_F(15)>(exp(constant(-1.0) * identity(x)), x, P::make_from_value(2.5),
                                                          filon_settings(1e-9));
    // Both nodes are evaluated here, so the line after it compares the errors of these two runs.
    // The real parts must match bit for bit.
    EXPECT_EQ(real_only.getp()->evaluate(), complex(real_node.getp()->evaluate(), 0.0));
    EXPECT_EQ(status(real_only).abserr(), status(real_node).abserr());
}

// The copy is a node of its own, but omega and the settings stay the same objects in both, so a
// change made through the test's handles reaches copy and source alike.
TEST_F(filon_fourier_nodes_test, a_copy_evaluates_as_its_source_and_follows_shared_members) {
    const variable_t x("x");
    P omega = free_parameter("w", 1.0);
    filon_settings_t s = filon_settings(1e-6);
    using Node = ULVANE_FILON_FOURIER_COS_F(31);
    R f = fourier<Node>(exp(constant(-1.0) * identity(x)), x, omega, s);
    R copy(ulvane::core::deep_copy, f);
    EXPECT_EQ(copy.getp()->evaluate(), f.getp()->evaluate());
    // Moves omega from 1, where the integral is 0.5, to 2.5, where it is 1 / 7.25; a copy with a
    // frozen omega would stay at 0.5.
    omega.getp()->set_raw_value(2.5, true);
    s.tolerance.getp()->set_value(1e-9, true);
    EXPECT_NEAR(copy.getp()->evaluate(), 1.0 / 7.25, 1e-9);
    EXPECT_EQ(copy.getp()->evaluate(), f.getp()->evaluate());
    // x is bound by the integral and omega is a parameter, so no free variable is left.
    EXPECT_TRUE(copy.get_variables().empty());
}

}  // namespace
