#pragma once

#include <cstdint>
#include <string>

namespace ulvane::core::optimizer {

// The annealing temperature after level k (from 1) of kmax. "exponential" (and any unknown text)
// gives T0 b^k, "linear" T0 - (k / kmax)(T0 - Tmin), "logarithmic" T0 / ln(k + 2); "adaptive"
// scales the current temperature by b, by 0.95 b above an acceptance ratio of 0.5, or by
// min(1.05 b, 0.999) below 0.2. The names are matched exactly.
double next_temperature(const std::string& schedule, double T0, double b, std::uint64_t k, std::uint64_t kmax,
                        double Tmin, std::uint64_t accepted, std::uint64_t rejected, double current);

// Whether the temperature from T0 stays above Tmin after every level, in floating point, when no
// level limit ends the annealing (kmax is then the count that limit reads as, never reached).
// "adaptive" stays above only if it does for whatever acceptance ratios the levels have; without
// `moves` (no trial in a level) that schedule always takes b.
bool temperature_stays_above(const std::string& schedule, double T0, double b, double Tmin, std::uint64_t kmax,
                             bool moves);

}  // namespace ulvane::core::optimizer
