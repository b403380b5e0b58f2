#pragma once

#include <cstddef>
#include <sstream>
#include <vector>

#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/optimizer/mpfit_minpack.h"
#include "ulvane/core/optimizer/mpfit_residuals.h"

// The bounded Levenberg-Marquardt least-squares core (MINPACK-1 lmdif in the bounded form of
// MPFIT), with the optimiser's constraints as an augmented-Lagrangian penalty on the merit.
namespace ulvane::core::optimizer {

struct mpfit_options_t {
    // 0: only the Jacobian and the covariance at x.
    std::size_t max_iterations = 200;
    // Merit evaluations of the call; 0: no limit.
    std::size_t max_evaluations = 0;
    double ftol = 1e-10;
    double xtol = 1e-10;
    double gtol = 1e-10;
    // Progress every this many iterations; 0: never.
    std::size_t report_interval = 0;
    // The cost functions' scaled evaluation, else the plain error-weighted one.
    bool scaled = true;
    double step_factor = 100.0;
    double epsfcn = mpfit_epsilon;
    double covtol = 1e-14;
    double penalty_cap = 1e6;
    double violation_tol = 1e-6;
};

// Codes of mpfit_run: input errors and the ends of the iteration.
enum mpfit_code : int {
    mpfit_interrupted = 0,
    mpfit_non_finite = 1,
    mpfit_no_data = 3,
    mpfit_no_parameters = 4,
    mpfit_memory = 5,
    mpfit_infeasible = 6,
    mpfit_bad_input = 8,
    mpfit_too_few_points = 9,
    mpfit_chi_converged = 11,
    mpfit_x_converged = 12,
    mpfit_both_converged = 13,
    mpfit_orthogonal = 14,
    mpfit_max_iterations = 15,
    mpfit_ftol_too_small = 16,
    mpfit_xtol_too_small = 17,
    mpfit_gtol_too_small = 18,
    mpfit_max_evaluations = 190,
};

// Minimises ||r(x)||^2 over the n values x within [lower, upper] for the minimiser's fit
// parameters and its m residuals. x receives the solution, errors the square roots of the
// diagonal of (J^T J)^-1 there (0 for parameters past the numerical rank). A start outside
// [lower, upper] begins on the nearer limit. Input errors answer their code before any
// evaluation and leave x and errors alone. Convergence codes, 14 included, are granted at
// feasible points only; an infeasible point where the step bound has collapsed ends with 6.
// Non-finite residuals or derivatives end with 1, x at the last finite point and all errors 0.
// Exceptions of the evaluations pass through, x then unchanged. The fit parameters hold x at the
// end but after a rejected trial step; the models hold the results of the last evaluation, at x
// where a report interval is set, and otherwise possibly at a trial or a differenced point.
int mpfit_run(mpfit_minimizer_t& minimizer, std::size_t n, std::size_t m, double* x, const double* lower,
              const double* upper, double* errors, mpfit_options_t options);

// The multiplier update after a trial step: lambda_i = min(1e6, max(0, lambda_i + mu h_i)), and mu
// grows while the largest violation exceeds violation_tol (up to penalty_cap), else shrinks
// towards 1. True when the point is feasible. A null list means the minimiser's own constraints.
bool mpfit_update_penalty(mpfit_minimizer_t& minimizer, double penalty_cap, std::vector<double>& multipliers,
                          double& mu, double violation_tol, const std::vector<constraint_t>* constraints);

// "mpfit: GPU float32 model(s) - adopted <text>" on standard error.
void report_mpfit_gpu_models(const std::ostringstream& text);

}  // namespace ulvane::core::optimizer
