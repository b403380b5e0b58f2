#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/optimizer/population_t.h"
#include "ulvane/core/optimizer/random_draws.h"

namespace ulvane::core::optimizer {

// The mutation families of differential evolution; sqg is the quasi-gradient family with a
// requested number of pairs, sqga the same with a count chosen from the population's diversity.
enum class de_family { rand1, rand2, randtobest1, currenttobest1, best1, best2, sqg, sqga };

// The 22 strategy names: each family with binomial ("bin") and exponential ("exp") crossover.
// X(name stem, family, pair count of the quasi-gradient family)
#define ULVANE_DE_STRATEGY_FAMILIES(X)     \
    X("best1", best1, 0)                   \
    X("best2", best2, 0)                   \
    X("rand1", rand1, 0)                   \
    X("rand2", rand2, 0)                   \
    X("randtobest1", randtobest1, 0)       \
    X("currenttobest1", currenttobest1, 0) \
    X("sqg2", sqg, 2)                      \
    X("sqg3", sqg, 3)                      \
    X("sqg4", sqg, 4)                      \
    X("sqg5", sqg, 5)                      \
    X("sqga", sqga, 0)

struct de_strategy {
    std::string name;
    de_family family;
    bool exponential;
    std::size_t count;
};

// Every strategy, each family's "bin" form before its "exp" form.
const std::vector<de_strategy>& de_strategies();
// The strategy of that exact name, or nullptr.
const de_strategy* find_de_strategy(const std::string& name);

// What every trial builder reads: population P, mutation factor F, crossover probability CR,
// base vector b (the best individual), per-parameter factors phi, target index t.
struct de_trial_inputs {
    const population_t& population;
    double F;
    double CR;
    const array_t<double>& base;
    const array_t<double>& factors;
    std::size_t target;
    bool exponential;
};

// A trial of one of the six difference families (not sqg, sqga): a copy of the target in which
// the crossover replaces components by the family's mutant; mutants outside [0, 1] are redrawn.
array_t<double> make_difference_trial(random_engine_t& random, de_family family, const de_trial_inputs& in);

// The quasi-gradient trial: a step from the best vector along the cost-weighted sum of
// min(max(count, 2), (NP - 1) / 2) partner differences, `costs` being the individuals' costs.
// With fewer than two usable pairs the target comes back unchanged.
array_t<double> make_quasi_gradient_trial(random_engine_t& random, const array_t<double>& costs,
                                          const de_trial_inputs& in, std::size_t count);

// floor((1 - diversity) * 10), raised to 1 below 2.
std::size_t adaptive_pair_count(const population_t& population);

// The trial of a named strategy: its family's builder with its crossover kind and pair count.
array_t<double> make_strategy_trial(random_engine_t& random, const de_strategy& strategy, const array_t<double>& costs,
                                    const population_t& population, double F, double CR, const array_t<double>& base,
                                    const array_t<double>& factors, std::size_t target);

}  // namespace ulvane::core::optimizer
