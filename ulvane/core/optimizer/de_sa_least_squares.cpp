/*
 * Both calls go to the same mpfit core and differ in their options: the polish moves x under the
 * caller's limits on work and tolerances, while the uncertainty pass allows no iterations. The
 * number of data points comes from the minimiser's own target.
 */
#include "ulvane/core/optimizer/de_sa_least_squares.h"

#include "ulvane/core/optimizer/mpfit_run.h"

namespace ulvane::core::optimizer {

int mpfit_polish(mpfit_minimizer_t& minimizer, std::size_t n, double* x, const double* lower, const double* upper,
                 double* errors, std::size_t max_iterations, std::size_t max_evaluations, double ftol, double xtol,
                 double gtol) {
    mpfit_options_t options;
    options.max_iterations = max_iterations;
    options.max_evaluations = max_evaluations;
    options.ftol = ftol;
    options.xtol = xtol;
    options.gtol = gtol;
    options.report_interval = 0;
    options.scaled = true;
    return mpfit_run(minimizer, n, minimizer.get_target().count_points(), x, lower, upper, errors, options);
}

void mpfit_uncertainties(mpfit_minimizer_t& minimizer, const array_t<double>& x, const array_t<double>& lower,
                         const array_t<double>& upper, const array_t<double>& errors) {
    mpfit_options_t options;
    options.max_iterations = 0;
    options.max_evaluations = 10;
    options.ftol = options.xtol = options.gtol = 1e-5;
    options.report_interval = 0;
    options.scaled = false;
    // The standard errors come back through errors although it is a const reference, since its
    // data() is what the core writes to. The returned code is dropped.
    mpfit_run(minimizer, x.size(), minimizer.get_target().count_points(), x.data(), lower.data(), upper.data(),
              errors.data(), options);
}

}  // namespace ulvane::core::optimizer
