#pragma once

#include <cstddef>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/optimizer/mpfit_residuals.h"

// The least-squares calls of the model variants of differential evolution and simulated
// annealing, with the optimiser itself as the minimiser.
namespace ulvane::core::optimizer {

// Refines x within [lower, upper] (scaled costs, no reports); errors receives the standard
// errors at the refined point. Answers the core's code.
int mpfit_polish(mpfit_minimizer_t& minimizer, std::size_t n, double* x, const double* lower, const double* upper,
                 double* errors, std::size_t max_iterations, std::size_t max_evaluations, double ftol, double xtol,
                 double gtol);

// The zero-iteration pass at x whose Jacobian of the plain error-weighted residuals gives the
// standard errors.
void mpfit_uncertainties(mpfit_minimizer_t& minimizer, const array_t<double>& x, const array_t<double>& lower,
                         const array_t<double>& upper, const array_t<double>& errors);

}  // namespace ulvane::core::optimizer
