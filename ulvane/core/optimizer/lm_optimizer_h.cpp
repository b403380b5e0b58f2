/*
 * Fits a model stack by least squares through the mpfit core, with the optimiser itself as the
 * minimiser. run() reads the settings and the parameters' values and limits into plain arrays,
 * fits, writes the solution back, makes a second pass for the standard errors and turns the core's
 * code into a status and message. The outcome table does that last step, and make_lm_optimizer
 * supplies an optimiser with default settings.
 */
#include "ulvane/core/optimizer/lm_optimizer_h.h"

#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/optimizer/mpfit_run.h"
#include "ulvane/core/optimizer/parameter_vectors.h"

namespace ulvane::core::optimizer {

namespace {

// One line of the translation from a core code to the status and text a caller sees. In the table
// below status 2 marks failures, 1 a limit reached and 0 a fit that ended normally.
struct outcome_row {
    int code;
    std::uint64_t status;
    const char* message;
};

// Codes 0 and 8 carry two texts that differ in their first letter. A limit reached is no
// convergence: it ends with status 1, as it does in the other optimisers.
constexpr outcome_row outcomes[] = {
    {0, 2, "general input parameter error"},
    {1, 2, "user function produced non-finite values"},
    {2, 2, "no user function was supplied"},
    {3, 2, "no user data points were supplied"},
    {4, 2, "no free parameters"},
    {5, 2, "memory allocation error"},
    {6, 2, "Initial values inconsistent with constraints"},
    {7, 2, "Initial constraints inconsistent"},
    {8, 2, "General input parameter error"},
    {9, 2, "Not enough degrees of freedom"},
    {11, 0, "Convergence in chi-square value"},
    {12, 0, "Convergence in parameter value"},
    {13, 0, "Convergence in both: parameter and chi-square value"},
    {14, 0, "Convergence in orthogonality"},
    {15, 1, "Maximum number of iterations reached"},
    {16, 0, "ftol is too small; no further improvement"},
    {17, 0, "xtol is too small; no further improvement"},
    {18, 0, "gtol is too small; no further improvement"},
    {190, 1, "Maximum number of function calls reached"},
};

setting_t count_setting(const char* name, int value, const char* description) {
    // The bounds span the whole int range, so they turn no int away; run() takes the values
    // through read_count_setting.
    return setting_t::make_bound_int(name, value, INT_MIN, INT_MAX, description, false);
}

setting_t tolerance_setting(const char* name, const char* description) {
    return setting_t::make_bound_double(name, 1e-10, 0.0, 1.0, description, false);
}

// The note naming the parameters that start outside their limits; the fit starts them on the
// nearer limit, where the parameters themselves would clip them. Empty when every start lies
// within its limits.
std::string start_outside_limits_note(const std::vector<parameter_t>& parameters, const array_t<double>& x,
                                      const array_t<double>& lower, const array_t<double>& upper) {
    // Collects the names separated by commas. A start exactly on a limit counts as inside.
    std::string names;
    for (std::size_t j = 0; j < x.size(); ++j)
        if (x[j] < lower[j] || x[j] > upper[j]) names += (names.empty() ? "" : ", ") + parameters[j].getp()->get_name();
    // The text begins with a semicolon because run() appends it to the outcome message; with no
    // names it adds nothing.
    return names.empty() ? names : "; start values outside the limits were moved onto them: " + names;
}

}  // namespace

// An unknown code, such as 10, answers false and leaves status and message untouched, so callers
// must check the answer before using them.
bool lm_outcome(int code, std::uint64_t& status, const char*& message) {
    for (const outcome_row& row : outcomes) {
        if (row.code != code) continue;
        status = row.status;
        message = row.message;
        return true;
    }
    return false;
}

template <class O>
lm_optimizer_h<O>::lm_optimizer_h(modelstack_t target, setting_t max_iterations, setting_t max_evaluations,
                                  setting_t report_interval, setting_t raise_on_failure, setting_t ftol, setting_t xtol,
                                  setting_t gtol)
    : base_type(std::move(target), std::move(max_iterations), std::move(max_evaluations), std::move(report_interval),
                std::move(raise_on_failure)),
      m_ftol(std::move(ftol)),
      m_xtol(std::move(xtol)),
      m_gtol(std::move(gtol)) {
    // Tests the base's member, since the argument has already been moved from by the time the body
    // runs.
    if (this->m_target.empty()) throw_ulvane_exc("lm_optimizer: empty target is not allowed");
}

template <class O>
lm_optimizer_h<O>::lm_optimizer_h(const lm_optimizer_h& other) : base_type(other) {
    // The base constructor copies the base part only; the listed members and m_epsfcn are copied
    // here. A new field needs to be covered by one of the two or a clone loses it.
    core::copy_members(*this, other);
    m_epsfcn = other.m_epsfcn;
}

template <class O>
lm_optimizer_h<O>::~lm_optimizer_h() = default;

template <class O>
void lm_optimizer_h<O>::visit_settings(std::function<void(setting_t&)> visitor, int depth) {
    // The base's settings come first, then the three tolerances, so visitors meet them in a fixed
    // order.
    abc_model_minimizer_h<O>::visit_settings(visitor, depth);
    for (setting_t* setting : {&m_ftol, &m_xtol, &m_gtol}) visitor(*setting);
}

template <class O>
void lm_optimizer_h<O>::report_iteration(std::size_t iteration, double cost) {
    this->report_progress(iteration, cost);
}

template <class O>
bool lm_optimizer_h<O>::run() {
    mpfit_options_t options;
    options.max_iterations = this->read_count_setting(this->m_max_iterations);
    options.max_evaluations = this->read_count_setting(this->m_max_evaluations);
    options.report_interval = this->read_count_setting(this->m_report_interval);
    options.ftol = m_ftol.get_double_value();
    options.xtol = m_xtol.get_double_value();
    options.gtol = m_gtol.get_double_value();
    options.epsfcn = m_epsfcn;
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    const std::size_t n = parameters.size();
    const std::size_t m = this->m_target.count_points();
    array_t<double> x(n), lower(n), upper(n), errors(n);
    get_parameter_values(parameters, x);
    get_parameter_limits(parameters, lower, upper);
    // Starting from zero means that an entry the core does not write is stored as 0 and not as a
    // leftover value.
    if (n > 0) errors.fill(0.0);
    // Has to be worked out before the fit, which overwrites the start values in x.
    const std::string note = start_outside_limits_note(parameters, x, lower, upper);

    // x holds the start values going in and the solution coming out. This code alone decides the
    // outcome reported below.
    const int code = mpfit_run(*this, n, m, x.data(), lower.data(), upper.data(), errors.data(), options);
    // Runs whatever the code was, so a failed or cancelled fit also leaves its last x in the
    // parameters.
    set_parameter_values(parameters, x, true);
    // The models refuse to evaluate once cancelled: an interrupted fit has no errors.
    if (this->m_cancelled.load()) {
        // Discards whatever the fit had already put into the array.
        if (n > 0) errors.fill(0.0);
    } else {
        // The uncertainty pass: one Jacobian of the plain error-weighted residuals at the solution.
        options.max_iterations = 0;
        // The options object is reused: the tolerances and epsfcn stay those of the fit, and only
        // the fields set here change.
        options.max_evaluations = 10;
        options.report_interval = 0;
        options.scaled = false;
        // The returned code is ignored, so trouble in this pass does not replace the result of the
        // fit.
        mpfit_run(*this, n, m, x.data(), lower.data(), upper.data(), errors.data(), options);
    }
    set_parameter_errors(parameters, errors);

    std::uint64_t status = 0;
    const char* message = nullptr;
    // The flag is read again, so a cancel that arrives during the uncertainty pass is reported
    // too, and it outranks the code. Otherwise code 15 with a parameter named width starting
    // outside its limits gives status 1 and "Maximum number of iterations reached; start values
    // outside the limits were moved onto them: width". A code missing from the table sets no
    // outcome here.
    if (this->m_cancelled.load())
        this->set_outcome(status_ok, "optimizer was interrupted by user");
    else if (lm_outcome(code, status, message))
        this->set_outcome(status, message + note);
    // True does not mean that the fit converged; callers have to look at the status.
    return true;
}

// The member templates are defined in this source file, so a further type O would need its own
// instantiation here.
template class lm_optimizer_h<optimizer_t>;

optimizer_t make_lm_optimizer(modelstack_t target) {
    // Defaults to 200 iterations, no evaluation limit, no reports, no throw on failure and
    // tolerances of 1e-10.
    return optimizer_t(std::make_unique<lm_optimizer_h<optimizer_t>>(
        std::move(target), count_setting("Maximum Iterations", 200, "Iterations of the fit; 0 gives only the errors"),
        count_setting("Maximum Evaluations", 0, "Cost evaluations of the fit; 0 for no limit"),
        count_setting("Report Interval", 0, "Iterations between progress reports; 0 for none"),
        setting_t(std::make_unique<entities::setting_h<setting_t, bool>>(
            "Raise on Failure", false, "Throw when the fit ends with a failure status")),
        tolerance_setting("ftol", "Relative tolerance on the reduction of the sum of squares"),
        tolerance_setting("xtol", "Relative tolerance on the step"),
        tolerance_setting("gtol", "Tolerance on the orthogonality of residuals and Jacobian")));
}

}  // namespace ulvane::core::optimizer

// Stands outside the namespace block because an explicit instantiation must appear in a namespace
// that encloses its template, and member_handler_h belongs to ulvane::core.
template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::lm_optimizer_h<ulvane::core::optimizer_t>,
    ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>;
