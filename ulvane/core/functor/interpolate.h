#pragma once

#include <span>
#include <vector>

namespace ulvane::core::functor {

// Interpolation in a table of ascending arguments xs and values ys (ys at least as long as xs).
// The accepted range is xs[0] <= x <= xs.back(), both ends included; at a tabulated argument the
// result is its tabulated value. Outside the range, and for a table that breaks its shape, they
// throw ulvane_exc ("interpolation error: ...").
double interpolate_linear(double x, std::span<const double> xs, std::span<const double> ys);
double interpolate_linear(double x, const std::vector<double>& xs, const std::vector<double>& ys);
// Linear in ln y over ln x (natural logarithms), for values that fall off as powers of x.
double interpolate_log_log(double x, std::span<const double> xs, std::span<const double> ys);
double interpolate_log_log(double x, const std::vector<double>& xs, const std::vector<double>& ys);

}  // namespace ulvane::core::functor
