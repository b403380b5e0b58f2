/*
 * Looks up x in a table of ascending arguments and interpolates between the two neighbouring
 * values, linearly or in logarithms. Both methods first call bracket, which checks table and range
 * and picks the index, so the formulas after it index without checks. The vector forms wrap their
 * arguments in spans and forward.
 */
#include "ulvane/core/functor/interpolate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "ulvane/core/entities/number_text.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::functor {

namespace {

// The index i of the first argument not below x: x lies in [xs[i-1], xs[i]], or i is 0 and x is
// the first argument. Everything else is refused before any value is read.
std::size_t bracket(double x, std::span<const double> xs, std::span<const double> ys) {
    if (xs.empty() || ys.size() < xs.size())
        throw_ulvane_exc("interpolation error: table of " + std::to_string(xs.size()) + " arguments and " +
                         std::to_string(ys.size()) + " values");
    const auto found = std::lower_bound(xs.begin(), xs.end(), x);
    if (found == xs.end())
        throw_ulvane_exc("interpolation error: x value (" + fixed_text(x) +
                         ") is too large, xmax=" + fixed_text(xs.back()));
    const auto i = static_cast<std::size_t>(found - xs.begin());
    // A NaN compares false with everything, so lower_bound gives index 0 for it; the negated
    // equality refuses it here, where x < xs[0] would let it through.
    if (i == 0 && !(x == xs[0]))
        throw_ulvane_exc("interpolation error: x value (" + fixed_text(x) + ")is too small, xmin=" + fixed_text(xs[0]));
    return i;
}

}  // namespace

double interpolate_linear(double x, std::span<const double> xs, std::span<const double> ys) {
    const std::size_t i = bracket(x, xs, ys);
    if (i == 0) return ys[0];
    // With xs {1, 2, 4}, ys {10, 20, 40} and x = 3, i is 2 and the result 20 + 20 * (1 / 2) = 30.
    // Repeated arguments give no zero divisor, since xs[i - 1] < x <= xs[i].
    return ys[i - 1] + (ys[i] - ys[i - 1]) * ((x - xs[i - 1]) / (xs[i] - xs[i - 1]));
}

double interpolate_log_log(double x, std::span<const double> xs, std::span<const double> ys) {
    const std::size_t i = bracket(x, xs, ys);
    if (i == 0) return ys[0];
    const double lower = std::log(xs[i - 1]);
    // Between (1, 1) and (100, 0.0001), x = 10 lies half way in ln x and gives 0.01.
    return std::exp((std::log(x) - lower) / (std::log(xs[i]) - lower) * (std::log(ys[i]) - std::log(ys[i - 1])) +
                    std::log(ys[i - 1]));
}

double interpolate_linear(double x, const std::vector<double>& xs, const std::vector<double>& ys) {
    return interpolate_linear(x, std::span<const double>(xs), std::span<const double>(ys));
}

double interpolate_log_log(double x, const std::vector<double>& xs, const std::vector<double>& ys) {
    return interpolate_log_log(x, std::span<const double>(xs), std::span<const double>(ys));
}

}  // namespace ulvane::core::functor
