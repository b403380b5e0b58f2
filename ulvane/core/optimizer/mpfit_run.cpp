#include "ulvane/core/optimizer/mpfit_run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <optional>

#include "ulvane/core/model/model_visitors.h"
#include "ulvane/core/optimizer/mpfit_pool_runner.h"
#include "ulvane/core/optimizer/parameter_vectors.h"
#include "ulvane/math/mpfit_enorm.h"
#include "ulvane/math/mpfit_row_pieces.h"
#include "ulvane/math/mpfit_vector_loops.h"

namespace ulvane::core::optimizer {

namespace {

constexpr double eps = mpfit_epsilon;

double sign_of(double v) { return v >= 0 ? 1.0 : -1.0; }

// Copies the m values of f to copy and answers the dot product of `column` with them, summed as
// mpfit_dot sums it, in one pass.
double copy_and_dot(std::size_t m, const double* f, const double* column, double* copy) {
    return math::mpfit_reduce_row_pieces(
        m,
        [=](std::size_t first, std::size_t count) {
            std::copy_n(f + first, count, copy + first);
            return math::mpfit_piece_dot(count, column + first, copy + first);
        },
        std::plus<>());
}

// Single precision of a GPU model: tolerances below it raised, each change listed.
void adopt_gpu_precision(mpfit_minimizer_t& minimizer, mpfit_options_t& options) {
    bool gpu = false;
    minimizer.for_each_model(model::detect_gpu_model(gpu));
    if (!gpu) return;
    std::ostringstream text;
    text.setf(std::ios::scientific, std::ios::floatfield);
    text.precision(17);
    bool raised = false;
    const auto raise = [&](const char* name, double& value, double bound) {
        if (!(value < bound)) return;
        if (raised) text << "; ";
        text << name << " from " << value << " to " << bound;
        value = bound;
        raised = true;
    };
    const double float_eps = 0x1p-23;
    raise("ftol", options.ftol, float_eps);
    raise("xtol", options.xtol, float_eps);
    raise("gtol", options.gtol, float_eps);
    raise("epsfcn", options.epsfcn, float_eps);
    raise("covtol", options.covtol, float_eps);
    raise("violation_tol", options.violation_tol, 0x1p-21);
    if (raised) report_mpfit_gpu_models(text);
}

// One call's state and work storage, allocated once.
class lm_solver {
public:
    lm_solver(mpfit_minimizer_t& minimizer, std::size_t n, std::size_t m, const double* lower, const double* upper,
              const mpfit_options_t& options)
        : m_min(minimizer), m_n(n), m_m(m), m_lower(lower), m_upper(upper), m_opt(options) {
        exchange_storage();
    }
    ~lm_solver() { exchange_storage(); }
    lm_solver(const lm_solver&) = delete;
    lm_solver& operator=(const lm_solver&) = delete;

    void allocate(const double* x) {
        m_x.assign(x, x + m_n);
        // The step limits assume a point inside the box; outside it they divide by a step zeroed
        // towards the box. A start outside begins on the nearer limit, as the parameter would.
        for (std::size_t j = 0; j < m_n; ++j) m_x[j] = std::min(std::max(m_x[j], m_lower[j]), m_upper[j]);
        m_trial.resize(m_n);
        m_diag.resize(m_n);
        m_qtf.assign(m_n, 0.0);
        m_ipvt.resize(m_n);
        m_wa1.resize(m_n);
        m_wa2.resize(m_n);
        m_wa3.resize(m_n);
        m_fvec.resize(m_m);
        m_wa4.resize(m_m);
        // Every Jacobian writes each of its columns before anything reads them.
        m_fjac.resize(m_m * m_n);
        m_constraints = m_min.get_constraints();
        m_lambda.assign(m_constraints.size(), 0.0);
    }

    int solve(double* x, double* errors);

private:
    // The residual-sized vectors taken from the minimiser's storage at the start and given back
    // at the end, whichever of the two residual vectors holds what by then.
    void exchange_storage() {
        mpfit_storage& storage = m_min.least_squares_storage();
        storage.jacobian.swap(m_fjac);
        storage.residuals.swap(m_fvec);
        storage.trial_residuals.swap(m_wa4);
    }

    // Residuals and merit at point p into r; false when any of them is not finite, which the
    // merit tells: a norm is finite only when every residual is.
    bool evaluate(const double* p, double* r, double& merit) {
        if (m_constraints.empty())
            mpfit_evaluate_residuals(m_min, m_n, m_m, p, r, merit, m_opt.scaled);
        else
            mpfit_evaluate_penalized(m_min, m_n, m_m, p, r, m_lambda, m_mu, merit, m_opt.scaled, &m_constraints);
        ++m_nfev;
        m_restore_pending = false;
        return std::isfinite(merit);
    }

    std::optional<int> outer_step();
    std::optional<int> inner_step();
    void zero_pegged_columns();
    void factorize();
    double scaled_gradient_norm() const;
    double limit_step();
    void trial_point(double alpha);
    double predicted_reduction(double alpha, double pnorm, double& dirder);
    void update_bound(double ratio, double actred, double dirder, double pnorm, double fnorm1);
    std::optional<int> termination(double actred, double prered, double ratio) const;
    int finish(int code, double* x, double* errors);

    mpfit_minimizer_t& m_min;
    std::size_t m_n, m_m;
    const double* m_lower;
    const double* m_upper;
    mpfit_options_t m_opt;
    std::vector<double> m_x, m_trial, m_diag, m_qtf, m_wa1, m_wa2, m_wa3, m_fvec, m_wa4, m_fjac;
    std::vector<std::size_t> m_ipvt;
    std::vector<constraint_t> m_constraints;
    std::vector<double> m_lambda;
    double m_mu = 1.0;
    std::size_t m_nfev = 0;
    std::size_t m_iter = 1;
    double m_ratio = 0.0;
    double m_par = 0.0, m_fnorm = 0.0, m_xnorm = 0.0, m_delta = 0.0, m_gnorm = 0.0;
    bool m_feasible = true;
    // Whether fjac holds a usable R for the covariance.
    bool m_factorized = false;
    // Whether the parameters still hold the Jacobian's last differenced point. Its evaluation at
    // x would be overwritten by the trial step's at once: the parameters are put back only when
    // the call ends right after a Jacobian, and there without evaluating, since every caller
    // evaluates the models before anything reads them.
    bool m_restore_pending = false;
};

int lm_solver::solve(double* x, double* errors) {
    mpfit_pool_runner runner(m_min);
    const math::mpfit_piece_runner_scope passes(&runner);
    try {
        if (!evaluate(m_x.data(), m_fvec.data(), m_fnorm)) return finish(mpfit_non_finite, x, errors);
        m_feasible = mpfit_largest_violation(m_constraints) <= m_opt.violation_tol;
        for (;;)
            if (const std::optional<int> code = outer_step()) return finish(*code, x, errors);
    } catch (const std::exception&) {
        // A cancel request stops the models' evaluation with an error: the fit was interrupted
        // and keeps its last accepted point.
        if (!m_min.is_cancelled()) throw;
        m_factorized = false;
        return finish(mpfit_interrupted, x, errors);
    }
}

std::optional<int> lm_solver::outer_step() {
    if (m_opt.report_interval > 0 && m_iter % m_opt.report_interval == 0)
        m_min.report_progress(m_iter, m_fnorm * m_fnorm);
    if (m_min.is_cancelled()) return mpfit_interrupted;
    const int jacobian =
        mpfit_jacobian(m_m, m_n, m_x.data(), m_fvec.data(), m_fjac.data(), m_opt.epsfcn, m_wa4.data(), m_nfev, {},
                       m_upper, m_min, m_lambda, m_mu, m_opt.scaled, &m_constraints, false);
    m_restore_pending = true;
    if (jacobian != 0) return jacobian;
    if (!math::mpfit_all_finite(m_m * m_n, m_fjac.data())) {
        m_factorized = false;
        return mpfit_non_finite;
    }
    zero_pegged_columns();
    factorize();
    m_gnorm = scaled_gradient_norm();
    // An infeasible point is not a solution, however flat the residuals are there.
    if (m_gnorm <= m_opt.gtol && m_feasible) return mpfit_orthogonal;
    if (m_opt.max_iterations == 0) return mpfit_interrupted;
    for (std::size_t j = 0; j < m_n; ++j) m_diag[j] = std::max(m_diag[j], m_wa2[j]);
    // A rejected step keeps the factorisation and tries a shorter one.
    for (;;) {
        if (const std::optional<int> code = inner_step()) return code;
        if (m_ratio >= 1e-4) return std::nullopt;
    }
}

void lm_solver::zero_pegged_columns() {
    for (std::size_t j = 0; j < m_n; ++j) {
        const bool at_lower = m_x[j] == m_lower[j];
        const bool at_upper = m_x[j] == m_upper[j];
        if (!at_lower && !at_upper) continue;
        double* column = &m_fjac[j * m_m];
        const double s = math::mpfit_dot(m_m, m_fvec.data(), column);
        if ((at_lower && s > 0) || (at_upper && s < 0)) std::fill(column, column + m_m, 0.0);
    }
}

// R, the column norms (wa2), diag and the step bound on the first iteration, and qtf.
void lm_solver::factorize() {
    double* fjac = m_fjac.data();
    mpfit_qrfac(m_m, m_n, fjac, m_m, m_ipvt.data(), m_wa1.data(), m_wa2.data(), m_wa3.data());
    m_factorized = true;
    if (m_iter == 1) {
        for (std::size_t j = 0; j < m_n; ++j) {
            m_diag[j] = m_wa2[j] == 0.0 ? 1.0 : m_wa2[j];
            m_wa3[j] = m_diag[j] * m_x[j];
        }
        m_xnorm = math::mpfit_enorm(m_n, m_wa3.data());
        m_delta = m_opt.step_factor * m_xnorm;
        if (m_delta == 0.0) m_delta = m_opt.step_factor;
    }
    // Q^T f into wa4, its first n rows into qtf. The copy of f takes the first column's dot
    // product on the way, and the last column's update is needed at its diagonal row alone.
    double* qtf = m_wa4.data();
    const double first_dot = copy_and_dot(m_m, m_fvec.data(), fjac, qtf);
    for (std::size_t j = 0; j < m_n; ++j) {
        const double rjj = fjac[j + j * m_m];
        if (rjj != 0.0) {
            const double dot = j == 0 ? first_dot : math::mpfit_dot(m_m - j, &fjac[j + j * m_m], &qtf[j]);
            const double t = -dot / rjj;
            const double* column = &fjac[j * m_m];
            if (j + 1 < m_n)
                math::mpfit_for_each_row(j, m_m, [qtf, column, t](std::size_t i) { qtf[i] += column[i] * t; });
            else
                qtf[j] += column[j] * t;
        }
        fjac[j + j * m_m] = m_wa1[j];
        m_qtf[j] = qtf[j];
    }
}

double lm_solver::scaled_gradient_norm() const {
    if (m_fnorm == 0.0) return 0.0;
    double gnorm = 0.0;
    for (std::size_t j = 0; j < m_n; ++j) {
        const std::size_t l = m_ipvt[j];
        if (m_wa2[l] == 0.0) continue;
        double sum = 0.0;
        for (std::size_t i = 0; i <= j; ++i) sum += m_fjac[i + j * m_m] * (m_qtf[i] / m_fnorm);
        gnorm = std::max(gnorm, std::abs(sum / m_wa2[l]));
    }
    return gnorm;
}

// The step in wa1 limited to the box; answers alpha, the fraction of it that ends on a limit.
double lm_solver::limit_step() {
    double alpha = 1.0;
    for (std::size_t j = 0; j < m_n; ++j) {
        double& p = m_wa1[j];
        const bool significant = std::abs(p) > eps;
        if ((m_x[j] <= m_lower[j] && p < 0) || (m_x[j] >= m_upper[j] && p > 0)) p = 0.0;
        if (!significant) continue;
        if (m_x[j] + p < m_lower[j]) alpha = std::min(alpha, (m_lower[j] - m_x[j]) / p);
        if (m_x[j] + p > m_upper[j]) alpha = std::min(alpha, (m_upper[j] - m_x[j]) / p);
    }
    return alpha;
}

// The trial point x + alpha p, snapped onto a limit it reaches within rounding.
void lm_solver::trial_point(double alpha) {
    for (std::size_t j = 0; j < m_n; ++j) {
        m_wa1[j] *= alpha;
        double t = m_x[j] + m_wa1[j];
        const double hi = m_upper[j], lo = m_lower[j];
        const double hi_snap = hi * (1.0 - sign_of(hi) * eps) - (hi == 0.0 ? eps : 0.0);
        if (t >= hi_snap) t = hi;
        const double lo_snap = lo * (1.0 + sign_of(lo) * eps) + (lo == 0.0 ? eps : 0.0);
        if (t <= lo_snap) t = lo;
        m_trial[j] = t;
    }
}

double lm_solver::predicted_reduction(double alpha, double pnorm, double& dirder) {
    std::vector<double>& w = m_wa3;
    std::fill(w.begin(), w.end(), 0.0);
    for (std::size_t j = 0; j < m_n; ++j) {
        const double temp = m_wa1[m_ipvt[j]];
        for (std::size_t i = 0; i <= j; ++i) w[i] += m_fjac[i + j * m_m] * temp;
    }
    // The step already carries alpha; the predicted reduction applies it once more.
    const double temp1 = math::mpfit_enorm(m_n, w.data()) * alpha / m_fnorm;
    const double temp2 = std::sqrt(alpha * m_par) * pnorm / m_fnorm;
    dirder = -(temp1 * temp1 + temp2 * temp2);
    return temp1 * temp1 + 2.0 * temp2 * temp2;
}

void lm_solver::update_bound(double ratio, double actred, double dirder, double pnorm, double fnorm1) {
    if (ratio <= 0.25) {
        double temp = actred >= 0 ? 0.5 : 0.5 * dirder / (dirder + 0.5 * actred);
        if (0.1 * fnorm1 >= m_fnorm || temp < 0.1) temp = 0.1;
        m_delta = temp * std::min(m_delta, pnorm / 0.1);
        m_par /= temp;
    } else if (m_par == 0.0 || ratio >= 0.75) {
        m_delta = pnorm / 0.5;
        m_par *= 0.5;
    }
}

// One trial step, accepted when the ratio of actual to predicted reduction is at least 1e-4.
std::optional<int> lm_solver::inner_step() {
    mpfit_lmpar(m_n, m_fjac.data(), m_m, m_ipvt.data(), m_diag.data(), m_qtf.data(), m_delta, m_par, m_wa1.data(),
                m_wa2.data(), m_wa3.data(), m_wa4.data());
    for (double& p : m_wa1) p = -p;
    const double alpha = limit_step();
    trial_point(alpha);
    for (std::size_t j = 0; j < m_n; ++j) m_wa3[j] = m_diag[j] * m_wa1[j];
    const double pnorm = math::mpfit_enorm(m_n, m_wa3.data());
    if (m_iter == 1) m_delta = std::min(m_delta, pnorm);

    double fnorm1 = 0.0;
    if (!evaluate(m_trial.data(), m_wa4.data(), fnorm1)) return mpfit_non_finite;
    const double actred = 0.1 * fnorm1 < m_fnorm ? 1.0 - (fnorm1 / m_fnorm) * (fnorm1 / m_fnorm) : -1.0;
    double dirder = 0.0;
    const double prered = predicted_reduction(alpha, pnorm, dirder);
    const double ratio = m_ratio = prered == 0.0 ? 0.0 : actred / prered;
    update_bound(ratio, actred, dirder, pnorm, fnorm1);
    if (ratio >= 1e-4) {
        m_x = m_trial;
        std::swap(m_fvec, m_wa4);
        for (std::size_t j = 0; j < m_n; ++j) m_wa2[j] = m_diag[j] * m_x[j];
        m_xnorm = math::mpfit_enorm(m_n, m_wa2.data());
        m_fnorm = fnorm1;
        ++m_iter;
    }
    m_feasible = mpfit_update_penalty(m_min, m_opt.penalty_cap, m_lambda, m_mu, m_opt.violation_tol, &m_constraints);
    return termination(actred, prered, ratio);
}

std::optional<int> lm_solver::termination(double actred, double prered, double ratio) const {
    std::optional<int> code;
    const bool chi = std::abs(actred) <= m_opt.ftol && prered <= m_opt.ftol && 0.5 * ratio <= 1.0;
    const bool step = m_delta <= m_opt.xtol * m_xnorm;
    if (m_feasible && chi) code = mpfit_chi_converged;
    if (m_feasible && step) code = mpfit_x_converged;
    if (m_feasible && chi && step) code = mpfit_both_converged;
    if (code) return code;
    if (m_opt.max_evaluations > 0 && m_nfev >= m_opt.max_evaluations) code = mpfit_max_evaluations;
    if (m_iter >= m_opt.max_iterations) code = mpfit_max_iterations;
    const bool collapsed = m_delta <= eps * m_xnorm;
    if (m_feasible && std::abs(actred) <= eps && prered <= eps && 0.5 * ratio <= 1.0) code = mpfit_ftol_too_small;
    if (m_feasible && collapsed) code = mpfit_xtol_too_small;
    if (m_feasible && m_gnorm <= eps) return mpfit_gtol_too_small;
    // Steps of relative size eps no longer move an infeasible point: it stays infeasible.
    if (!code && !m_feasible && collapsed) code = mpfit_infeasible;
    return code;
}

int lm_solver::finish(int code, double* x, double* errors) {
    std::copy(m_x.begin(), m_x.end(), x);
    if (m_opt.report_interval > 0 && code > 0 && code != mpfit_non_finite) {
        double merit = 0.0;
        evaluate(m_x.data(), m_wa4.data(), merit);
    } else if (m_restore_pending) {
        set_parameter_values(m_min.fit_parameters(), array_t<double>::make_from_buffer(m_n, m_x.data()), false);
    }
    std::fill(errors, errors + m_n, 0.0);
    if (code == mpfit_non_finite || !m_factorized) return code;
    mpfit_covar(m_n, m_fjac.data(), m_m, m_ipvt.data(), m_opt.covtol, m_wa1.data());
    for (std::size_t j = 0; j < m_n; ++j) {
        const double c = m_fjac[j + j * m_m];
        if (c > 0) errors[j] = std::sqrt(c);
    }
    return code;
}

}  // namespace

int mpfit_run(mpfit_minimizer_t& minimizer, std::size_t n, std::size_t m, double* x, const double* lower,
              const double* upper, double* errors, mpfit_options_t options) {
    adopt_gpu_precision(minimizer, options);
    if (m == 0) return mpfit_no_data;
    if (n == 0) return mpfit_no_parameters;
    lm_solver solver(minimizer, n, m, lower, upper, options);
    try {
        solver.allocate(x);
    } catch (const std::bad_alloc&) {
        return mpfit_memory;
    }
    if (!(options.ftol > 0) || !(options.xtol > 0) || !(options.gtol > 0) || !(options.step_factor > 0))
        return mpfit_bad_input;
    if (m < n) return mpfit_too_few_points;
    return solver.solve(x, errors);
}

bool mpfit_update_penalty(mpfit_minimizer_t& minimizer, double penalty_cap, std::vector<double>& multipliers,
                          double& mu, double violation_tol, const std::vector<constraint_t>* constraints) {
    const std::vector<constraint_t> own = constraints ? std::vector<constraint_t>() : minimizer.get_constraints();
    const std::vector<constraint_t>& list = constraints ? *constraints : own;
    double largest = 0.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double h = list[i].getp()->get_violation();
        multipliers.at(i) = std::min(1e6, std::max(0.0, multipliers.at(i) + mu * h));
        largest = std::max(largest, std::abs(h));
    }
    if (largest > violation_tol) {
        mu = std::min(penalty_cap, 4.0 * mu * std::max(1.0, std::log10(1.0 + largest)));
        return false;
    }
    mu = std::max(1.0, mu / 4.0);
    return true;
}

void report_mpfit_gpu_models(const std::ostringstream& text) {
    std::cerr << "mpfit: GPU float32 model(s) - adopted " << text.str();
    std::cerr.unsetf(std::ios::floatfield);
    std::cerr << "\n";
}

}  // namespace ulvane::core::optimizer
