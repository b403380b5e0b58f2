#pragma once

#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_t.h"

// The optimisers see a fit's parameters as plain vectors: raw (unscaled) values, errors and
// unscaled limits, element i for parameter i. Every function first compares the lengths, in
// argument order, and throws ulvane_exc "values size mismatch" before touching anything.
namespace ulvane::core::optimizer {

void get_parameter_values(const std::vector<parameter_t>& parameters, array_t<double>& values);
// Each value clipped into its limits, with value-changed events unless silent. Every parameter is
// written; true when all of them accepted (an expression node refuses).
bool set_parameter_values(const std::vector<parameter_t>& parameters, const array_t<double>& values, bool silent);
void set_parameter_errors(const std::vector<parameter_t>& parameters, const array_t<double>& errors);
// Writes (hi - lo) * u + lo, never silently.
bool set_normalized_parameter_values(const std::vector<parameter_t>& parameters, const array_t<double>& u);
void get_parameter_limits(const std::vector<parameter_t>& parameters, array_t<double>& minima, array_t<double>& maxima);
// New one-row arrays; the parameters are not changed and nothing is clipped.
array_t<double> denormalize_parameter_values(const std::vector<parameter_t>& parameters, const array_t<double>& u);
array_t<double> normalize_parameter_values(const std::vector<parameter_t>& parameters, const array_t<double>& x);

}  // namespace ulvane::core::optimizer
