/*
 * Turns raw engine outputs into reals, integers and shuffled index lists. Every draw advances the
 * engine passed in, so the order of calls decides the sequence.
 */
#include "ulvane/core/optimizer/random_draws.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::optimizer {

double uniform_real(random_engine_t& random, double a, double b) {
    // Two statements fix which output is the low part.
    const std::uint64_t low = random();
    const std::uint64_t high = random();
    // The 32 bits of high and the top 21 of low form a 53-bit integer, which a double holds
    // exactly.
    const double c = std::ldexp(static_cast<double>((high << 21) + (low >> 11)), -53);
    return a + (b - a) * c;
}

double draw_closed_unit(random_engine_t& random) {
    const double bound = std::nextafter(1.0, std::numeric_limits<double>::max());
    return std::min(uniform_real(random, 0.0, bound), bound);
}

std::size_t uniform_integer(random_engine_t& random, std::size_t a, std::size_t b) {
    return std::uniform_int_distribution<std::size_t>(a, b)(random);
}

array_t<std::size_t> draw_partners(random_engine_t& random, std::size_t max, std::size_t except) {
    throw_ulvane_exc_unless(max > 0, "min must be less than max");
    throw_ulvane_exc_unless(except <= max, "except must be in range");
    array_t<std::size_t> partners(max);
    // For max 3 and except 1 the list starts as 0, 2, 3.
    std::size_t next = 0;
    for (std::size_t i = 0; i <= max; ++i)
        if (i != except) partners[next++] = i;
    shuffle(random, partners);
    return partners;
}

}  // namespace ulvane::core::optimizer
