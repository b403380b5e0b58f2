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

}  // namespace ulvane::core::optimizer
