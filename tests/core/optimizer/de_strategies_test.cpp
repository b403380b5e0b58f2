// The trial vectors of differential evolution. Expected mutants are computed here from the
// partner list that a copy of the engine draws.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ulvane/core/optimizer/de_strategies.h"

namespace {

using namespace ulvane::core::optimizer;
using ulvane::core::array_t;

array_t<double> values(const std::vector<double>& v) { return array_t<double>::make_from_vector(v); }

// NP individuals of n components spread inside [0.3, 0.7], distinct in every component.
population_t spread_population(std::size_t np, std::size_t n) {
    population_t p = population_t::make_with_size(np, n);
    // The index (7i + 3k) mod 11 lies in 0..10, which maps onto 0.3..0.7. Because 7 and 11 share
    // no factor, a column repeats no value while np is at most 11; a larger population would
    // contain duplicates. Row 1, column 0 gives 7, hence 0.3 + 0.4 * 0.7 = 0.58.
    for (std::size_t i = 0; i < np; ++i)
        for (std::size_t k = 0; k < n; ++k) p(i, k) = 0.3 + 0.4 * static_cast<double>((i * 7 + k * 3) % 11) / 10.0;
    return p;
}

array_t<double> costs_of(std::size_t np) {
    array_t<double> c(np);
    // Costs grow strictly with the index (1, 1.5, 3, 5.5, ...), so two different individuals
    // differ in cost by at least 0.5, far above the 1e-8 below which a quasi-gradient pair is
    // dropped.
    for (std::size_t i = 0; i < np; ++i) c[i] = 1.0 + 0.5 * static_cast<double>(i * i);
    return c;
}

const de_strategy& strategy(const std::string& name) {
    const de_strategy* s = find_de_strategy(name);
    EXPECT_NE(s, nullptr) << name;
    return *s;
}

TEST(de_strategies, the_22_names) {
    // Bound by reference because the loop compares addresses: find_de_strategy must return a
    // pointer into this very table, and a copy here would make that check fail.
    const auto& table = de_strategies();
    ASSERT_EQ(table.size(), 22u);
    std::set<std::string> names;
    for (const de_strategy& s : table) {
        names.insert(s.name);
        EXPECT_EQ(s.exponential, s.name.ends_with("exp")) << s.name;
        EXPECT_TRUE(s.name.ends_with("exp") || s.name.ends_with("bin")) << s.name;
        EXPECT_EQ(find_de_strategy(s.name), &s);
    }
    // The set drops duplicates, so 22 entries in the table and 22 in the set together prove that
    // the names are unique.
    EXPECT_EQ(names.size(), 22u);
    EXPECT_EQ(strategy("sqg4exp").count, 4u);
    EXPECT_EQ(strategy("sqgabin").family, de_family::sqga);
    EXPECT_EQ(strategy("currenttobest1bin").family, de_family::currenttobest1);
    // Lookup is exact and case-sensitive, and an unknown name yields a null pointer rather than a
    // default strategy.
    EXPECT_EQ(find_de_strategy("Best1bin"), nullptr);
    EXPECT_EQ(find_de_strategy("sqg1bin"), nullptr);
    EXPECT_EQ(find_de_strategy(""), nullptr);
}

// With CR above 1 every component is the family's mutant.
TEST(de_strategies, difference_families_take_their_mutant_everywhere) {
    // Pairs a family with its formula, written independently of the library. L holds the partner
    // indices in the order drawn, b the base vector and t the target row; f arrives already
    // multiplied by the component's own factor.
    struct family_case {
        de_family family;
        double (*mutant)(const population_t&, const array_t<std::size_t>&, const array_t<double>&, std::size_t t,
                         std::size_t k, double f);
    };
    const std::vector<family_case> cases{
        {de_family::rand1, [](auto& P, auto& L, auto&, std::size_t, std::size_t k,
                              double f) { return P(L[0], k) + f * (P(L[1], k) - P(L[2], k)); }},
        {de_family::rand2,
         [](auto& P, auto& L, auto&, std::size_t, std::size_t k, double f) {
             return P(L[0], k) + f * (P(L[1], k) + P(L[2], k) - P(L[3], k) - P(L[4], k));
         }},
        {de_family::randtobest1,
         [](auto& P, auto& L, auto& b, std::size_t, std::size_t k, double f) {
             return P(L[0], k) + f * (b[k] - P(L[0], k) + P(L[1], k) - P(L[2], k));
         }},
        {de_family::currenttobest1, [](auto& P, auto& L, auto& b, std::size_t t, std::size_t k,
                                       double f) { return P(t, k) + f * (b[k] - P(t, k) + P(L[0], k) - P(L[1], k)); }},
        {de_family::best1, [](auto& P, auto& L, auto& b, std::size_t, std::size_t k,
                              double f) { return b[k] + f * (P(L[0], k) - P(L[1], k)); }},
        {de_family::best2, [](auto& P, auto& L, auto& b, std::size_t, std::size_t k,
                              double f) { return b[k] + f * (P(L[0], k) + P(L[1], k) - P(L[2], k) - P(L[3], k)); }},
    };
    const population_t P = spread_population(8, 3);
    const array_t<double> base = values({0.5, 0.45, 0.55});
    // Different factors per component reveal a mix-up between components: the effective factors
    // are 0.3, 0.15 and 0.075.
    const array_t<double> factors = values({1.0, 0.5, 0.25});
    // Small enough that no mutant leaves [0, 1], where it would be redrawn and no longer match the
    // formula. The widest case is rand2 in component 0: at most 0.7 + 0.3 * 0.8 = 0.94 and at
    // least 0.3 - 0.24 = 0.06.
    const double F = 0.3;
    for (const family_case& c : cases)
        for (bool exponential : {false, true}) {
            random_engine_t random;
            random.discard(17);
            // Copied after the discard and before the trial, so both engines stand at the same
            // state and the copy yields the partners that the trial used.
            random_engine_t replay = random;
            const array_t<double> trial =
                make_difference_trial(random, c.family, {P, F, 1.5, base, factors, 4, exponential});
            // The 7 is NP - 1 for the 8 individuals, and 4 is the target given to the trial. This
            // replay works only while the trial draws its partners before any other random number.
            const array_t<std::size_t> L = draw_partners(replay, 7, 4);
            ASSERT_EQ(trial.size(), 3u);
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_DOUBLE_EQ(trial[k], c.mutant(P, L, base, 4, k, F * factors[k]))
                    << "family " << static_cast<int>(c.family) << " component " << k;
        }
}

// With CR <= 0 only the forced component is taken: the last visited for binomial crossover,
// the start component for exponential crossover.
TEST(de_strategies, crossover_without_probability_takes_only_the_forced_component) {
    const population_t P = spread_population(7, 4);
    const array_t<double> base = values({0.5, 0.5, 0.5, 0.5});
    const array_t<double> factors = values({1.0, 1.0, 1.0, 1.0});
    for (const de_strategy& s : de_strategies()) {
        if (s.family == de_family::sqg || s.family == de_family::sqga) continue;
        for (int seed = 0; seed < 10; ++seed) {
            random_engine_t random(seed);
            random_engine_t replay = random;
            const array_t<double> trial = make_strategy_trial(random, s, costs_of(7), P, 0.4, 0.0, base, factors, 2);
            draw_partners(replay, 6, 2);
            // The start component is the next draw after the partners, so these two calls must
            // keep this order.
            const std::size_t start = uniform_integer(replay, 0, 3);
            // Binomial crossover visits the components cyclically from start, so the last one is
            // three places on, modulo 4. From start 2 the visits run 2, 3, 0, 1 and the forced
            // component is (2 + 3) % 4 = 1.
            const std::size_t taken = s.exponential ? start : (start + 3) % 4;
            for (std::size_t k = 0; k < 4; ++k)
                if (k != taken) {
                    // Components that are not taken are copied from the target row, so exact
                    // equality is required.
                    EXPECT_EQ(trial[k], P(2, k)) << s.name << " component " << k;
                }
        }
    }
}

// With a single component the forced one must be component 0, for the quasi-gradient strategies
// too. The target's value is 0.3, while the base 0.05 lies outside the population's range: a best1
// mutant reaches at most 0.05 + 0.5 * 0.4 = 0.25, so it cannot equal the target.
TEST(de_strategies, one_parameter_always_takes_component_zero) {
    const population_t P = spread_population(9, 1);
    for (const de_strategy& s : de_strategies())
        for (double CR : {-1.0, 0.0}) {
            random_engine_t random;
            const array_t<double> trial =
                make_strategy_trial(random, s, costs_of(9), P, 0.5, CR, values({0.05}), values({1.0}), 0);
            EXPECT_NE(trial[0], P(0, 0)) << s.name;
        }
}

TEST(de_strategies, zero_factor_gives_the_base_value_and_outside_mutants_are_redrawn) {
    const population_t P = spread_population(6, 2);
    const array_t<double> factors = values({0.0, 0.0});
    // The zero factors cancel the difference term, leaving the mutant exactly b. The value 0.25 is
    // inside [0, 1] and must survive unchanged; 1.2 is outside, so each component must be replaced
    // by a draw from [0, 1).
    for (double b : {0.25, 1.2}) {
        random_engine_t random;
        const array_t<double> trial =
            make_difference_trial(random, de_family::best1, {P, 0.7, 2.0, values({b, b}), factors, 1, false});
        for (std::size_t k = 0; k < 2; ++k) {
            if (b <= 1.0) {
                EXPECT_EQ(trial[k], b);
            } else {
                EXPECT_GE(trial[k], 0.0);
                EXPECT_LT(trial[k], 1.0);
            }
        }
    }
    // current-to-best with the base at the target: the target's own value.
    random_engine_t random;
    const array_t<double> trial =
        make_difference_trial(random, de_family::currenttobest1, {P, 0.7, 2.0, P.get_individual(3), factors, 3, true});
    EXPECT_EQ(trial[0], P(3, 0));
    EXPECT_EQ(trial[1], P(3, 1));
}

// The quasi-gradient step worked out from the partner pairs of a replayed engine.
TEST(de_strategies, quasi_gradient_step_along_cost_weighted_differences) {
    const std::size_t np = 9, n = 2;
    const population_t P = spread_population(np, n);
    const array_t<double> costs = costs_of(np);
    const array_t<double> base = values({0.5, 0.5});
    const array_t<double> factors = values({1.0, 0.5});
    // The step is no longer than F times the mean pair difference, at most 0.05 * 0.4 * sqrt(2),
    // about 0.028. Components therefore stay near the base 0.5 and none is redrawn.
    const double F = 0.05;
    for (std::size_t count : {2u, 3u, 4u, 9u}) {
        random_engine_t random(11);
        random_engine_t replay = random;
        const array_t<double> trial =
            make_quasi_gradient_trial(random, costs, {P, F, 2.0, base, factors, 0, false}, count);
        const array_t<std::size_t> L = draw_partners(replay, np - 1, 0);
        // Eight partners form at most four disjoint pairs, so a requested count of 9 is cut to 4.
        const std::size_t pairs = std::min<std::size_t>(count, 4);
        double g[2] = {0, 0}, s[2] = {0, 0};
        for (std::size_t p = 0; p < pairs; ++p) {
            const double d0 = P(L[2 * p], 0) - P(L[2 * p + 1], 0);
            const double d1 = P(L[2 * p], 1) - P(L[2 * p + 1], 1);
            // The distance cannot be zero, because spread_population gives different rows
            // different values in every column.
            const double w = (costs[L[2 * p]] - costs[L[2 * p + 1]]) / std::hypot(d0, d1);
            g[0] += w * d0, g[1] += w * d1, s[0] += d0, s[1] += d1;
        }
        // Scales the step so that lambda * g has the length |s| / pairs, that of the mean
        // difference vector. The size of the costs thus affects the direction but not the length.
        const double lambda = std::hypot(s[0], s[1]) / (static_cast<double>(pairs) * std::hypot(g[0], g[1]));
        for (std::size_t k = 0; k < n; ++k) {
            const double v = base[k] + F * factors[k] * lambda * g[k];
            ASSERT_TRUE(v >= 0.0 && v <= 1.0) << "choose a smaller F";
            EXPECT_NEAR(trial[k], v, 1e-14) << "count " << count << " component " << k;
        }
    }
}

TEST(de_strategies, quasi_gradient_without_usable_pairs_returns_the_target) {
    const population_t P = spread_population(8, 3);
    // Equal costs: every pair has a cost difference below 1e-8.
    const array_t<double> flat = array_t<double>::make_filled(8, 2.0);
    random_engine_t random;
    const array_t<double> trial =
        make_quasi_gradient_trial(random, flat, {P, 0.5, 2.0, values({0.5, 0.5, 0.5}), values({1, 1, 1}), 5, false}, 3);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(trial[k], P(5, k));
    // NP = 4 gives (NP - 1) / 2 = 1 pair, too few.
    const population_t small = spread_population(4, 3);
    // The costs differ here, so the pair count alone must cause the fallback to the target, even
    // though five pairs are requested.
    const array_t<double> small_trial = make_quasi_gradient_trial(
        random, costs_of(4), {small, 0.5, 2.0, values({0.5, 0.5, 0.5}), values({1, 1, 1}), 1, true}, 5);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(small_trial[k], small(1, k));
}

TEST(de_strategies, adaptive_pair_count_follows_the_diversity) {
    population_t flat = population_t::make_with_size(6, 2);
    for (std::size_t i = 0; i < 6; ++i) flat(i, 0) = flat(i, 1) = 0.4;
    EXPECT_EQ(adaptive_pair_count(flat), 10u);
    population_t wide = population_t::make_with_size(2, 1);
    // The values 0 and 4 spread wider than a population inside [0, 1] can, and the count must
    // still stop at 1 rather than reach zero.
    wide(0, 0) = 0.0;
    wide(1, 0) = 4.0;
    EXPECT_EQ(adaptive_pair_count(wide), 1u);
    // Opposite corners: diversity 1/2, five pairs.
    population_t corners = population_t::make_with_size(2, 2);
    corners(0, 0) = corners(0, 1) = 0.0;
    corners(1, 0) = corners(1, 1) = 1.0;
    EXPECT_EQ(adaptive_pair_count(corners), 5u);
}

}  // namespace
