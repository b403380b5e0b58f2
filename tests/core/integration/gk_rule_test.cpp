/*
 * Checks the fixed-size Gauss-Kronrod rules from 7 to 61 points and the rescaling of their error
 * estimate. Most tests go through apply, which gathers the returned value and the three reference
 * outputs into one rule_output. The typed tests repeat the same property for each of the six
 * storages, while the plain ones pin exact numbers or the sampling order. The embedded Gauss part
 * is compared with nodes and weights that golub_welsch computes independently, so the tables are
 * not tested against themselves.
 */
#include "ulvane/core/integration/gk_rule.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/integration/gauss_legendre.h"

namespace {

using namespace ulvane::core::integration;

struct rule_output {
    double result, abserr, resabs, resasc;
};

// Rule appears only in the body, so callers must name it; the lambda they pass converts to
// std::function.
template <class Rule>
rule_output apply(const std::function<double(double)>& f, double a, double b) {
    rule_output out{};
    out.result = apply_gk_rule<Rule>(f, a, b, out.abserr, out.resabs, out.resasc);
    return out;
}

// Doubles of equal sign are ordered like their bit patterns, so the integer difference counts
// representable steps: 1.0 and 1.0 + 2^-52 are 1 apart. Both arguments must be finite and of the
// same sign.
std::int64_t ulp_distance(double x, double y) {
    return std::abs(std::bit_cast<std::int64_t>(x) - std::bit_cast<std::int64_t>(y));
}

template <class Rule>
class gk_rule_family : public ::testing::Test {};
using all_rules =
    ::testing::Types<gk_storage<7>, gk_storage<15>, gk_storage<21>, gk_storage<31>, gk_storage<51>, gk_storage<61>>;
TYPED_TEST_SUITE(gk_rule_family, all_rules);

TEST(gk_rule, outputs_on_a_constant_and_a_square) {
    // 1 on [0, 1]: the weights sum to 1, |f - mean| vanishes, abserr is the roundoff floor
    // 50 eps resabs. x^2 with 7 points: 1/3 to rounding, abserr again at the floor, and resasc
    // the rule's value of the integral of |x^2 - 1/3|.
    const rule_output one = apply<gk_storage<15>>([](double) { return 1.0; }, 0.0, 1.0);
    EXPECT_EQ(one.result, 1.0);
    EXPECT_EQ(one.abserr, 1.1102230246251565e-14);
    EXPECT_EQ(one.resabs, 1.0);
    EXPECT_EQ(one.resasc, 0.0);

    const rule_output square = apply<gk_storage<7>>([](double x) { return x * x; }, 0.0, 1.0);
    EXPECT_EQ(square.result, 0.33333333333333337);
    // 50 eps times resabs: 50 * 2.22e-16 / 3 is about 3.70e-15.
    EXPECT_EQ(square.abserr, 3.700743415417189e-15);
    EXPECT_EQ(square.resabs, 0.33333333333333337);
    // The exact integral is 4 / (9 sqrt 3), about 0.2566; the kink at x = 1 / sqrt 3 keeps seven
    // points from reaching it.
    EXPECT_EQ(square.resasc, 0.26018603402467055);
}

TYPED_TEST(gk_rule_family, gauss_part_matches_golub_welsch_to_two_ulp) {
    using Rule = TypeParam;
    // A rule of 2n + 1 points contains an n-point Gauss rule: 7 gives n = 3, 21 gives n = 10.
    const std::size_t n = Rule::points / 2;
    const auto reference = ulvane::test::golub_welsch(n);
    for (std::size_t j = 0; j < n / 2; ++j) {
        const double node = static_cast<double>(reference.nodes[j]);
        const double weight = static_cast<double>(reference.weights[j]);
        // Both tables run from the outermost node inwards, with the Gauss nodes at the odd indices
        // of xgk. Only the positive half is stored, hence n / 2 comparisons.
        EXPECT_LE(ulp_distance(Rule::xgk[2 * j + 1], node), 2) << "node " << j << " of " << n;
        EXPECT_LE(ulp_distance(Rule::wg[j], weight), 2) << "weight " << j << " of " << n;
    }
    // An odd Gauss rule also has the centre as a node. Its reference value is bounded absolutely,
    // because even a tiny nonzero number is an enormous ulp distance from 0.
    if (n % 2 == 1) {
        EXPECT_EQ(Rule::xgk.back(), 0.0);
        EXPECT_LT(std::fabs(reference.nodes[n / 2]), 1e-18L);
        EXPECT_LE(ulp_distance(Rule::wg.back(), static_cast<double>(reference.weights[n / 2])), 2);
    }
}

TYPED_TEST(gk_rule_family, kronrod_rule_integrates_monomials_up_to_its_degree) {
    using Rule = TypeParam;
    const std::size_t n = Rule::points / 2;
    // The Kronrod extension is exact to degree 3n + 1. For odd n that degree is even, and symmetry
    // adds the next odd one: n = 3 gives 11, n = 10 gives 31.
    const std::size_t degree = n % 2 == 0 ? 3 * n + 1 : 3 * n + 2;
    for (std::size_t k = 0; k <= degree; ++k) {
        const auto power = [k](double x) { return std::pow(x, static_cast<double>(k)); };
        const rule_output out = apply<Rule>(power, 0.0, 1.0);
        const double exact = 1.0 / static_cast<double>(k + 1);
        EXPECT_NEAR(out.result, exact, 8 * 2.220446049250313e-16 * exact) << "x^" << k;
    }
}

TYPED_TEST(gk_rule_family, calls_the_integrand_n_times_and_vanishes_on_a_point) {
    using Rule = TypeParam;
    std::vector<double> calls;
    const rule_output out = apply<Rule>([&](double x) { return calls.push_back(x), std::exp(x); }, 0.5, 0.5);
    ASSERT_EQ(calls.size(), Rule::points);
    // With equal limits the half-length is 0, so every node falls on 0.5.
    for (double x : calls) EXPECT_EQ(x, 0.5);
    EXPECT_EQ(out.result, 0.0);
    EXPECT_EQ(out.abserr, 0.0);
    EXPECT_EQ(out.resabs, 0.0);
    EXPECT_EQ(out.resasc, 0.0);
}

TYPED_TEST(gk_rule_family, reversed_limits_negate_the_result_exactly) {
    using Rule = TypeParam;
    const auto f = [](double x) { return std::exp(x) * std::sin(3.0 * x) + 1.0 / (1.0 + x); };
    const rule_output forward = apply<Rule>(f, 0.25, 2.0);
    const rule_output backward = apply<Rule>(f, 2.0, 0.25);
    // Exact equality is intended: reversing the limits may change only the sign of the result, not
    // a single bit of its size.
    EXPECT_EQ(backward.result, -forward.result);
    EXPECT_EQ(backward.abserr, forward.abserr);
    EXPECT_EQ(backward.resabs, forward.resabs);
    EXPECT_EQ(backward.resasc, forward.resasc);
}

TEST(gk_rule, seven_point_samples_centre_then_gauss_then_kronrod_pairs) {
    std::vector<double> calls;
    apply<gk_storage<7>>([&](double x) { return calls.push_back(x), x; }, 0.0, 2.0);
    const auto& x = gk_storage<7>::xgk;
    // On [0, 2] the centre and the half-length are both 1, so the samples are 1 -+ x[i]. Index 1
    // is the Gauss pair; 0 and 2 are the Kronrod pairs.
    const std::vector<double> expected{1.0, 1.0 - x[1], 1.0 + x[1], 1.0 - x[0], 1.0 + x[0], 1.0 - x[2], 1.0 + x[2]};
    EXPECT_EQ(calls, expected);
}

TEST(gk_rule, empty_integrand_throws_bad_function_call) {
    double abserr = 0, resabs = 0, resasc = 0;
    const std::function<double(double)> empty;
    EXPECT_THROW(apply_gk_rule<gk_storage<21>>(empty, 0.0, 1.0, abserr, resabs, resasc), std::bad_function_call);
}

TEST(gk_rule, rescale_gk_error_cases) {
    struct row {
        double err, resabs, resasc, expected;
    };
    const row rows[] = {
        {1e-3, 1.0, 1.0, 0.08944271909999159},      // (200 err / resasc)^1.5 resasc = 0.2^1.5
        {-0.01, 1.0, 1.0, 1.0},                     // 200 |err| >= resasc: resasc
        {1e-20, 1.0, 0.0, 1.1102230246251565e-14},  // resasc 0: |err|, raised to the floor
        {1e-300, 1e-300, 0.0, 1e-300},              // resabs below the underflow guard: no floor
        {0.0, 2.0, 0.5, 2.220446049250313e-14},     // zero difference: only the floor
    };
    for (const row& r : rows) {
        EXPECT_DOUBLE_EQ(rescale_gk_error(r.err, r.resabs, r.resasc), r.expected) << r.err << " " << r.resasc;
    }
}

}  // namespace
