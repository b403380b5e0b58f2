#pragma once

#include <cstddef>
#include <random>
#include <utility>

#include "ulvane/core/entities/array_t.h"

namespace ulvane::core::optimizer {

// The engine of the stochastic optimisers; a default-constructed one has the seed 5489.
using random_engine_t = std::mt19937;

// a + (b - a) * c, with c in [0, 1) built from two successive outputs x1, x2 as
// (x2 * 2^21 + floor(x1 / 2^11)) * 2^-53.
double uniform_real(random_engine_t& random, double a, double b);

// A uniform real on [0, nextafter(1, 2)) capped at that bound: a draw on the closed interval [0, 1]
// up to one ulp of rounding.
double draw_closed_unit(random_engine_t& random);

// An unbiased integer on [a, b].
std::size_t uniform_integer(random_engine_t& random, std::size_t a, std::size_t b);

// Forward Fisher-Yates: for i = 1 .. size-1 exchange element i with a uniform j on [0, i].
template <class T>
void shuffle(random_engine_t& random, const array_t<T>& values) {
    for (std::size_t i = 1; i < values.size(); ++i) {
        const std::size_t j = uniform_integer(random, 0, i);
        if (j != i) std::swap(values[i], values[j]);
    }
}

// Every integer of 0 .. max except `except`, in random order (max elements). Throws when max is 0
// or except lies beyond max.
array_t<std::size_t> draw_partners(random_engine_t& random, std::size_t max, std::size_t except);

}  // namespace ulvane::core::optimizer
