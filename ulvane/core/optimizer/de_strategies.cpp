/*
 * Builds the trial vectors of differential evolution. make_strategy_trial bundles its arguments
 * and picks a builder by family; both builders copy the target, draw the partner order and let
 * cross_over replace some components by a mutant worked out on demand. The random draws come from
 * the engine passed in, partners before crossover, so changing the order of the draws changes the
 * sequence a seeded run follows.
 */
#include "ulvane/core/optimizer/de_strategies.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/math/mpfit_enorm.h"

namespace ulvane::core::optimizer {

namespace {

array_t<double> target_copy(const de_trial_inputs& in) { return in.population.get_individual(in.target); }

// The crossover frame: from a uniform start component, every component draws u; it is taken when
// CR > u or at the forced position (the last for binomial, the first for exponential), and the
// exponential kind stops at its first miss.
template <class Mutant>
void cross_over(random_engine_t& random, const de_trial_inputs& in, array_t<double>& trial, Mutant&& mutant) {
    const std::size_t n = trial.size();
    // Without this return, n - 1 would wrap round to the largest size_t.
    if (n == 0) return;
    // The forced position counts steps and not components. With n = 3 and start component 1, the
    // binomial kind visits 1, 2, 0 and so always takes component 0. At least one component thus
    // comes from the mutant even when CR is 0.
    const std::size_t forced = in.exponential ? 0 : n - 1;
    std::size_t k = uniform_integer(random, 0, n - 1);
    for (std::size_t j = 0; j < n; ++j) {
        const double u = draw_closed_unit(random);
        if (in.CR > u || j == forced) {
            double v = mutant(k);
            // A component outside the unit interval is redrawn and not clamped, so trials do not
            // pile up on the limits; this costs one extra draw.
            if (v > 1.0 || v < 0.0) v = draw_closed_unit(random);
            trial[k] = v;
        } else if (in.exponential) {
            // The exponential kind therefore replaces one cyclic run: with n = 4, start 3 and the
            // first miss at j = 2, components 3 and 0 change.
            break;
        }
        k = (k + 1) % n;
    }
}

// Component k of the family's mutant, with L the partner list and f = F * phi_k.
double difference_mutant(de_family family, const de_trial_inputs& in, const array_t<std::size_t>& L, std::size_t k) {
    const population_t& P = in.population;
    const double f = in.F * in.factors[k];
    const double b = in.base[k];
    auto x = [&](std::size_t i) { return P(L[i], k); };
    switch (family) {
        case de_family::rand1:
            return x(0) + f * (x(1) - x(2));
        case de_family::rand2:
            // Reads five partners, which is why a population needs at least six individuals.
            return x(0) + f * (x(1) + x(2) - x(3) - x(4));
        case de_family::randtobest1:
            return x(0) + f * (b - x(0) + x(1) - x(2));
        case de_family::currenttobest1: {
            const double xt = P(in.target, k);
            // Starts from the target itself. With xt = 0.2, b = 0.6, partners 0.5 and 0.3 and f =
            // 0.5 the result is 0.2 + 0.5 * (0.4 + 0.2) = 0.5.
            return xt + f * (b - xt + x(0) - x(1));
        }
        case de_family::best1:
            return b + f * (x(0) - x(1));
        case de_family::best2:
            return b + f * (x(0) + x(1) - x(2) - x(3));
        case de_family::sqg:
        case de_family::sqga:
            break;
    }
    throw_ulvane_exc("not a difference family of differential evolution");
}

std::vector<de_strategy> build_strategies() {
    std::vector<de_strategy> result;
#define ULVANE_X(stem, family, count)                                               \
    result.push_back({std::string(stem) + "bin", de_family::family, false, count}); \
    result.push_back({std::string(stem) + "exp", de_family::family, true, count});
    ULVANE_DE_STRATEGY_FAMILIES(ULVANE_X)
#undef ULVANE_X
    return result;
}

}  // namespace

const std::vector<de_strategy>& de_strategies() {
    // Built once on first use and never changed, so the pointers find_de_strategy gives out stay
    // valid.
    static const std::vector<de_strategy> table = build_strategies();
    return table;
}

const de_strategy* find_de_strategy(const std::string& name) {
    const auto& table = de_strategies();
    const auto it = std::find_if(table.begin(), table.end(), [&](const de_strategy& s) { return s.name == name; });
    return it == table.end() ? nullptr : &*it;
}

array_t<double> make_difference_trial(random_engine_t& random, de_family family, const de_trial_inputs& in) {
    array_t<double> trial = target_copy(in);
    const array_t<std::size_t> partners = draw_partners(random, in.population.individuals() - 1, in.target);
    cross_over(random, in, trial, [&](std::size_t k) { return difference_mutant(family, in, partners, k); });
    return trial;
}

array_t<double> make_quasi_gradient_trial(random_engine_t& random, const array_t<double>& costs,
                                          const de_trial_inputs& in, std::size_t count) {
    const population_t& P = in.population;
    array_t<double> trial = target_copy(in);
    const array_t<std::size_t> L = draw_partners(random, P.individuals() - 1, in.target);
    // Each pair uses up two partners, so six individuals give 5 / 2 = 2 pairs and leave one
    // partner over. Below five individuals there are not two pairs and the target is returned.
    const std::size_t half = (P.individuals() - 1) / 2;
    if (half < 2) return trial;
    const std::size_t pairs = std::min(std::max<std::size_t>(count, 2), half);
    const std::size_t n = P.parameters();
    std::vector<double> g(n, 0.0), s(n, 0.0), d(n);
    std::size_t used = 0;
    for (std::size_t p = 0; p < pairs; ++p) {
        const std::size_t a = L[2 * p], a2 = L[2 * p + 1];
        double squares = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            d[k] = P(a, k) - P(a2, k);
            squares += d[k] * d[k];
        }
        const double length = std::sqrt(squares);
        const double delta = costs[a] - costs[a2];
        // A tiny distance would blow up the division below, and equal costs tell nothing about a
        // slope, so such a pair is left out of used as well.
        if (length < 1e-8 || std::abs(delta) < 1e-8) continue;
        for (std::size_t k = 0; k < n; ++k) {
            // Adds the cost difference times the unit vector of the pair: d = (0.3, 0.4) has
            // length 0.5, so a delta of 2 adds (1.2, 1.6) to g, while s gets the plain d.
            g[k] += delta / length * d[k];
            s[k] += d[k];
        }
        ++used;
    }
    if (used < 2) return trial;
    const double G = math::mpfit_enorm(n, g.data());
    const double S = math::mpfit_enorm(n, s.data());
    // The negated form also catches a NaN norm, for which both comparisons are false.
    if (!(G > 1e-10 && S > 1e-10)) return trial;
    // Scales g to the length S / used, whatever the unit of the costs: S = 0.6, G = 3 and two
    // pairs give 0.1, so lambda * g has length 0.3.
    const double lambda = S / (static_cast<double>(used) * G);
    cross_over(random, in, trial, [&](std::size_t k) { return in.base[k] + in.F * in.factors[k] * lambda * g[k]; });
    return trial;
}

std::size_t adaptive_pair_count(const population_t& population) {
    // The less diverse the population, the more pairs: a diversity of 0.35 gives 6, one of 0.85
    // gives 1, which the trial builder raises to 2.
    const auto count = static_cast<std::size_t>((1.0 - population_diversity(population)) * 10.0);
    return count < 2 ? 1 : count;
}

array_t<double> make_strategy_trial(random_engine_t& random, const de_strategy& strategy, const array_t<double>& costs,
                                    const population_t& population, double F, double CR, const array_t<double>& base,
                                    const array_t<double>& factors, std::size_t target) {
    const de_trial_inputs in{population, F, CR, base, factors, target, strategy.exponential};
    switch (strategy.family) {
        case de_family::sqg:
            return make_quasi_gradient_trial(random, costs, in, strategy.count);
        case de_family::sqga:
            return make_quasi_gradient_trial(random, costs, in, adaptive_pair_count(population));
        default:
            return make_difference_trial(random, strategy.family, in);
    }
}

}  // namespace ulvane::core::optimizer
