#pragma once

#include <cstddef>
#include <vector>

#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/optimizer/abc_model_minimizer_h.h"

// What the least-squares core sees of a fit: the residual vector of all models in stack order,
// its norm (the merit, with the constraint penalty where constraints exist), and its Jacobian by
// finite differences.
namespace ulvane::core::optimizer {

using mpfit_minimizer_t = abc_model_minimizer_h<optimizer_t>;

// Writes x (n values) into the fit parameters with events, evaluates the models and gathers
// their m residuals; merit = ||r||. Models whose residuals do not add up to m raise an error
// before anything is written past the vector. Always answers 0.
int mpfit_evaluate_residuals(mpfit_minimizer_t& minimizer, std::size_t n, std::size_t m, const double* x,
                             double* residuals, double& merit, bool scaled);

// As above, then for each constraint violation h_i adds (mu/3)|h_i|^3 + lambda_i h_i + (mu/2)h_i^2
// to the merit. A null list means the minimiser's own constraints. Always answers 0.
int mpfit_evaluate_penalized(mpfit_minimizer_t& minimizer, std::size_t n, std::size_t m, const double* x,
                             double* residuals, const std::vector<double>& multipliers, double mu, double& merit,
                             bool scaled, const std::vector<constraint_t>* constraints);

// The largest |violation| of the constraints at the current parameters, 0 without constraints.
double mpfit_largest_violation(const std::vector<constraint_t>& constraints);

// Per-parameter options of the finite differences, each n entries or null for all 0:
// abs_step (> 0: the absolute step), rel_step (> 0: the step |rel_step x|, before abs_step),
// side (0 automatic one-sided, 1 forward, -1 backward, 2 two-sided, 3 not differenced), debug (1:
// print the comparison rows of the column) and its relative and absolute tolerances.
struct mpfit_step_options_t {
    const double* abs_step = nullptr;
    const double* rel_step = nullptr;
    const int* side = nullptr;
    const int* debug = nullptr;
    const double* debug_rel_tol = nullptr;
    const double* debug_abs_tol = nullptr;
};

// The m x n Jacobian of the residuals at x into fjac, column after column. The step is
// sqrt(max(epsfcn, eps)) |x_j| (that relative size where x_j is 0), backward where the forward
// point would pass upper_j. x is changed and restored element by element, and with `restore` a
// last evaluation at x leaves the parameters and the models there; without it they stay at the
// last differenced point, for a caller that evaluates elsewhere next. Every evaluation adds 1 to
// nfev. work holds m doubles, for the residuals of several models; one model's are read where
// they stand. The multipliers, mu and the constraints go unused: a penalty adds only to the
// merit, which no column needs. Answers 0, or 5 when its table cannot be allocated (fjac
// untouched).
int mpfit_jacobian(std::size_t m, std::size_t n, double* x, const double* fvec, double* fjac, double epsfcn,
                   double* work, std::size_t& nfev, const mpfit_step_options_t& options, const double* upper,
                   mpfit_minimizer_t& minimizer, const std::vector<double>& multipliers, double mu, bool scaled,
                   const std::vector<constraint_t>* constraints, bool restore = true);

}  // namespace ulvane::core::optimizer
