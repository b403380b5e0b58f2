// The differential-evolution population and the random draws the stochastic optimisers share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <vector>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/optimizer/population_t.h"
#include "ulvane/core/optimizer/random_draws.h"

namespace {

using namespace ulvane::core::optimizer;
using ulvane::core::array_t;

// Fails if fn returns normally or the text differs in any character. An exception of another type
// is not caught here and leaves the helper.
template <class Fn>
void expect_message(Fn&& fn, const std::string& message) {
    try {
        fn();
        ADD_FAILURE() << "expected \"" << message << "\"";
    } catch (const ulvane::ulvane_exc& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

array_t<double> values(const std::vector<double>& v) { return array_t<double>::make_from_vector(v); }

// The first row sets the width, so rows must not be empty, and a later row of another length makes
// set_individual throw.
population_t population_of(const std::vector<std::vector<double>>& rows) {
    population_t p = population_t::make_with_size(rows.size(), rows.front().size());
    for (std::size_t i = 0; i < rows.size(); ++i) p.set_individual(i, values(rows[i]));
    return p;
}

TEST(population_t, shape_and_checked_rows) {
    expect_message([] { population_t::make_with_size(0, 3); }, "Population and parameter numbers must be positive");
    expect_message([] { population_t::make_with_size(6, 0); }, "Population and parameter numbers must be positive");

    population_t p = population_of({{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8}, {0.9, 1.0}, {1.1, 1.2}});
    EXPECT_EQ(p.individuals(), 6u);
    EXPECT_EQ(p.parameters(), 2u);
    // A const array_t still lets its elements be written, as the assignment to last[0] below does,
    // so only storage of its own keeps the population unchanged.
    const array_t<double> last = p.get_individual(5);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0], 1.1);
    EXPECT_EQ(last[1], 1.2);
    // The arguments are individual, then parameter: row 2 is {0.5, 0.6}.
    EXPECT_EQ(p(2, 1), 0.6);

    expect_message([&] { p.get_individual(6); }, "Individual index out of bounds");
    // The index is tested before the length.
    expect_message([&] { p.set_individual(6, values({1.0})); }, "Individual index out of bounds");
    expect_message([&] { p.set_individual(0, values({9.0, 9.0, 9.0})); }, "Parameter count mismatch");
    // A refused row must leave the old one whole, with no part of the 9.0 values written.
    EXPECT_EQ(p(0, 0), 0.1);
    EXPECT_EQ(p(0, 1), 0.2);

    // A row taken out is a copy.
    last[0] = -1.0;
    EXPECT_EQ(p(5, 0), 1.1);
}

TEST(population_t, copies_never_share_storage) {
    population_t source = population_of({{0.1, 0.2}, {0.3, 0.4}});
    population_t copy(source);
    // Starts with another shape, so the assignment has to replace the dimensions as well as the
    // values.
    population_t assigned = population_t::make_with_size(5, 7);
    assigned = source;
    const population_t& itself = assigned;  // self-assignment, through a reference so it reads as meant
    assigned = itself;
    ASSERT_EQ(assigned.individuals(), 2u);
    ASSERT_EQ(assigned.parameters(), 2u);
    EXPECT_EQ(assigned(1, 1), 0.4);
    // The two copies change different rows, so the checks on source tell which of them shares its
    // storage.
    copy.set_individual(0, values({5.0, 5.0}));
    assigned.set_individual(1, values({6.0, 6.0}));
    EXPECT_EQ(source(0, 0), 0.1);
    EXPECT_EQ(source(1, 1), 0.4);
}

// The sum of the distances to the centroid is divided by the number of individuals times sqrt(n),
// the diagonal of the unit box. For {0} and {4} the centroid is 2 and the mean distance 2, which
// the cap turns into 1.
TEST(population_diversity, mean_distance_to_the_centroid_over_the_diagonal) {
    EXPECT_EQ(population_diversity(population_of({{0.25, 0.75}, {0.25, 0.75}, {0.25, 0.75}})), 0.0);
    // Opposite corners: each is sqrt(n)/2 from the centre.
    EXPECT_DOUBLE_EQ(population_diversity(population_of({{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}})), 0.5);
    // Centroid (0.5, 0); distances 0.5, 0.5, 0 over sqrt(2) * 3.
    EXPECT_DOUBLE_EQ(population_diversity(population_of({{0.0, 0.0}, {1.0, 0.0}, {0.5, 0.0}})),
                     1.0 / (3.0 * std::sqrt(2.0)));
    // Outside the unit box the measure is capped.
    EXPECT_EQ(population_diversity(population_of({{0.0}, {4.0}})), 1.0);
}

TEST(random_draws, default_engine_and_the_53_bit_uniform) {
    random_engine_t random;
    // Copied before the first draw, so that uniform_real below starts from the same two outputs
    // that are read here directly.
    random_engine_t copy = random;
    // These are the first two outputs of std::mt19937 with its default seed; another seed or
    // engine would change every later draw.
    EXPECT_EQ(random(), 3499211612u);
    EXPECT_EQ(random(), 581869302u);
    // The second output above the upper 21 bits of the first.
    const double expected = (581869302.0 * 2097152.0 + std::floor(3499211612.0 / 2048.0)) / 9007199254740992.0;
    // 581869302 * 2^21 + 1708599 stays below 2^53, so the sum and the division by 2^53 are exact
    // and the values can be compared with EXPECT_EQ.
    EXPECT_EQ(expected, 0.13547700429678045);
    EXPECT_EQ(uniform_real(copy, 0.0, 1.0), expected);
    random_engine_t again;
    EXPECT_EQ(uniform_real(again, -2.0, 2.0), -2.0 + 4.0 * expected);
    // A copied engine repeats its source from the moment of copying.
    random_engine_t later = again;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(draw_closed_unit(again), draw_closed_unit(later));
}

TEST(random_draws, closed_unit_and_integer_ranges) {
    random_engine_t random;
    // The double next above 1, so a draw of exactly 1 is allowed.
    const double bound = std::nextafter(1.0, 2.0);
    std::vector<int> seen(4, 0);
    for (int i = 0; i < 4000; ++i) {
        const double u = draw_closed_unit(random);
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, bound);
        const std::size_t k = uniform_integer(random, 3, 6);
        // Both ends belong to the range. These are ASSERTs because k - 3 indexes seen, which has
        // only four entries.
        ASSERT_GE(k, 3u);
        ASSERT_LE(k, 6u);
        ++seen[k - 3];
    }
    // 4000 draws over four values give 1000 each with a standard deviation of about 27, so 150 is
    // more than five of them.
    for (int count : seen) EXPECT_NEAR(count, 1000, 150);
    EXPECT_EQ(uniform_integer(random, 7, 7), 7u);
}

TEST(random_draws, shuffle_gives_every_ordering_equally_often) {
    random_engine_t random;
    std::map<std::vector<double>, int> orderings;
    for (int i = 0; i < 6000; ++i) {
        // A fresh array each time, so each count measures one shuffle from the order 1, 2, 3.
        const array_t<double> a = values({1.0, 2.0, 3.0});
        shuffle(random, a);
        ++orderings[std::vector<double>(a.begin(), a.end())];
    }
    // An ordering that never came up has no entry in the map, and the loop below would not miss
    // it.
    ASSERT_EQ(orderings.size(), 6u);
    for (const auto& [ordering, count] : orderings) EXPECT_NEAR(count, 1000, 150);
}

TEST(random_draws, partners_are_every_other_index_once) {
    random_engine_t random;
    // The second argument is the largest index, itself included: 5 leaves five partners out of 0
    // to 5, and 0 leaves none. The excluded index may equal it but not exceed it.
    expect_message([&] { draw_partners(random, 0, 0); }, "min must be less than max");
    expect_message([&] { draw_partners(random, 5, 6); }, "except must be in range");
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases{
        {2, {0, 1, 3, 4, 5}}, {5, {0, 1, 2, 3, 4}}, {0, {1, 2, 3, 4, 5}}};
    for (const auto& [except, expected] : cases) {
        std::map<std::size_t, int> first;
        for (int i = 0; i < 500; ++i) {
            const array_t<std::size_t> partners = draw_partners(random, 5, except);
            // Sorting a copy lets one comparison find a repeated, missing or excluded index while
            // partners keeps its drawn order for the check below.
            std::vector<std::size_t> sorted(partners.begin(), partners.end());
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, expected) << "except " << except;
            ++first[partners[0]];
        }
        // Any partner may come first.
        EXPECT_EQ(first.size(), 5u) << "except " << except;
    }
}

}  // namespace
