/*
 * Evaluates the polycrystal stack and its diffuse background as nodes, with q, spacing and
 * disorder as operands and the cell count and background switch as settings. Expected values come
 * from a term-by-term pair sum and the background formula. The nodes are built once per test, so
 * later changes to parameters or settings must reach them, and a clone, at the next evaluation.
 */
#include "ulvane/scattering/strfac/polycrystal_h.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "scattering/strfac/strfac_nodes.h"

namespace {

using namespace strfac_nodes;
namespace sf = ulvane::scattering::strfac;
using polycrystal = sf::polycrystal_h<R>;
using polycr_bkgr = sf::polycr_bkgr_h<R>;

// N + 2 sum_{m=1}^{N-1} (N - m) y^m cos(m q d), y = exp(-(q d sigma)^2), term by term.
double pair_sum(double q, double spacing, int count, double disorder) {
    const double t = q * spacing;
    const double y = std::exp(-(t * disorder) * (t * disorder));
    double sum = count;
    // At q = 0 each cosine and y is 1, so N = 10 gives 10 + 2 * 45 = 100 = N^2.
    for (int m = 1; m < count; ++m) sum += 2.0 * (count - m) * std::pow(y, m) * std::cos(m * t);
    return sum;
}

// The background: the sum's part that does not oscillate, 2y / (1 + y)^2 + N (1 - y) / (1 + y).
double background(double q, double spacing, int count, double disorder) {
    // At q = 0 or without disorder y = 1, the N term drops out and 1/2 remains.
    const double y = std::exp(-(q * spacing * disorder) * (q * spacing * disorder));
    return 2 * y / ((1 + y) * (1 + y)) + count * (1 - y) / (1 + y);
}

struct stack : ::testing::Test {
    variable_t q{"q"};
    parameter_t spacing = free_parameter("d", 1.0);
    parameter_t disorder = free_parameter("sigma", 0.1);
    setting_t count = int_setting("N", 10);
    setting_t with_background = bool_setting("background", true);
    R full = node<polycrystal>({identity(q), spacing, disorder, count, with_background});
    R diffuse = node<polycr_bkgr>({identity(q), spacing, disorder, count});
};

TEST_F(stack, gives_the_finite_pair_sum_with_and_without_its_background) {
    q.set_value(0.5);
    EXPECT_NEAR(value(full), 6.18739, 1e-5);
    EXPECT_NEAR(value(full), pair_sum(0.5, 1.0, 10, 0.1), 1e-12);
    EXPECT_NEAR(value(diffuse), background(0.5, 1.0, 10, 0.1), 1e-14);
    q.set_value(6.0);
    EXPECT_NEAR(value(full), 32.7104, 1e-4);
    EXPECT_NEAR(value(full), pair_sum(6.0, 1.0, 10, 0.1), 1e-12);
    set(with_background, false);
    q.set_value(0.5);
    // The switch subtracts the background at this q: 6.18739 - 0.51250 = 5.67489.
    EXPECT_NEAR(value(full), 5.67489, 1e-5);
    EXPECT_NEAR(value(full), pair_sum(0.5, 1.0, 10, 0.1) - background(0.5, 1.0, 10, 0.1), 1e-12);
}

TEST_F(stack, reads_its_settings_and_parameters_at_every_evaluation) {
    q.set_value(0.0);
    EXPECT_EQ(value(full), 100.0);
    EXPECT_EQ(value(diffuse), 0.5);
    set(count, 3);
    set(spacing, 2.0);
    q.set_value(1.3);
    EXPECT_NEAR(value(full), pair_sum(1.3, 2.0, 3, 0.1), 1e-12);
    EXPECT_NEAR(value(diffuse), background(1.3, 2.0, 3, 0.1), 1e-14);
}

TEST_F(stack, a_setting_of_another_alternative_is_refused) {
    q.set_value(0.5);
    // Building the node with a bool for the count succeeds; the mismatch surfaces when the value
    // is read during evaluation.
    const R count_of_bool = node<polycr_bkgr>({identity(q), spacing, disorder, bool_setting("N", true)});
    EXPECT_THROW(value(count_of_bool), std::bad_variant_access);
    const R background_of_int =
        node<polycrystal>({identity(q), spacing, disorder, int_setting("N", 4), int_setting("b", 1)});
    EXPECT_THROW(value(background_of_int), std::bad_variant_access);
}

TEST_F(stack, visits_its_own_settings_after_the_base_ones_and_shares_them_with_a_clone) {
    std::vector<std::string> names;
    full.getp()->visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
    // Guards the size() - 2 index below, which would wrap around on a shorter list.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "N");
    EXPECT_EQ(names.back(), "background");
    R copy(ulvane::core::deep_copy, full);
    set(count, 1);
    q.set_value(0.7);
    // One cell leaves no pairs, so 1 at this q shows that the copy sees the count set after it was
    // made.
    EXPECT_NEAR(value(copy), 1.0, 1e-12);
}

TEST_F(stack, writes_its_formula_with_the_settings_values) {
    EXPECT_EQ(full.getp()->get_formula(), "polycrystal(q, d, sigma, 10, true)");
    EXPECT_EQ(diffuse.getp()->get_formula(), "polycr_bkgr(q, d, sigma, 10)");
}

}  // namespace
