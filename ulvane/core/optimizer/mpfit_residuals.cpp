#include "ulvane/core/optimizer/mpfit_residuals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <span>
#include <string>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/model/model_visitors.h"
#include "ulvane/core/optimizer/mpfit_minpack.h"
#include "ulvane/math/mpfit_enorm.h"
#include "ulvane/math/mpfit_row_pieces.h"
#include "ulvane/math/mpfit_vector_loops.h"

namespace ulvane::core::optimizer {

namespace {

template <class V>
V option(const V* values, std::size_t j) {
    return values ? values[j] : V{};
}

// The columns' treatment: differenced, compared with the (absent) supplied derivatives, or left.
struct column_kind {
    bool differenced;
    bool debugged;
};

double step_size(const mpfit_step_options_t& options, std::size_t j, double x, double eps) {
    double h = eps * std::abs(x);
    if (option(options.abs_step, j) > 0) h = option(options.abs_step, j);
    if (option(options.rel_step, j) > 0) h = std::abs(option(options.rel_step, j) * x);
    return h == 0.0 ? eps : h;
}

// column[i] = (ahead[i] - behind[i]) / step. A step whose inverse overflows is that of a parameter
// within some 1e-300 of 0 where the step is relative to it.
void difference_quotients(std::size_t m, const double* ahead, const double* behind, double step, double* column) {
    mpfit_with_quotient(step, [=](auto quotient) {
        math::mpfit_for_each_row(
            0, m, [column, ahead, behind, quotient](std::size_t i) { column[i] = quotient(ahead[i] - behind[i]); });
    });
}

void print_check_rows(std::size_t m, const double* fvec, const double* old_column, const double* new_column,
                      double rel_tol, double abs_tol) {
    for (std::size_t i = 0; i < m; ++i) {
        const double previous = old_column[i];
        const double difference = new_column[i];
        const bool untolerated = rel_tol == 0.0 && abs_tol == 0.0;
        const bool shown = untolerated ? previous != 0.0 || difference != 0.0
                                       : std::abs(previous - difference) > abs_tol + std::abs(previous) * rel_tol;
        if (!shown) continue;
        const double relative = previous == 0.0 ? 0.0 : (previous - difference) / previous;
        std::printf("   %10zu %10.4g %10.4g %10.4g %10.4g %10.4g\n", i, fvec[i], previous, difference,
                    previous - difference, relative);
    }
}

}  // namespace

namespace {

// The models evaluated at x, and where their m residuals stand: a single model's own residual
// array, read in place, or else `buffer` with every model's residuals in stack order.
const double* evaluate_models(mpfit_minimizer_t& minimizer, std::size_t n, std::size_t m, const double* x,
                              double* buffer, bool scaled) {
    const array_t<double> view = array_t<double>::make_from_buffer(n, const_cast<double*>(x));
    minimizer.evaluate_cost(view, false, scaled);
    std::size_t models = 0;
    const array_t<double>* first = nullptr;
    minimizer.for_each_model([&](model_t& model) {
        if (models++ == 0) first = &model.get_residuals();
    });
    if (models == 1 && first->size() == m) return first->data();
    std::size_t offset = 0;
    minimizer.for_each_model(model::append_model_residuals(std::span<double>(buffer, m), offset));
    if (offset != m)
        throw_ulvane_exc("mpfit: the models gave " + std::to_string(offset) + " residuals for " + std::to_string(m) +
                         " data points");
    return buffer;
}

}  // namespace

int mpfit_evaluate_residuals(mpfit_minimizer_t& minimizer, std::size_t n, std::size_t m, const double* x,
                             double* residuals, double& merit, bool scaled) {
    const double* r = evaluate_models(minimizer, n, m, x, residuals, scaled);
    // A copy takes the sum of squares of the norm on the way.
    const math::mpfit_square_sum squares =
        r == residuals ? math::mpfit_sum_of_squares(m, residuals)
                       : math::mpfit_reduce_row_pieces(
                             m,
                             [r, residuals](std::size_t first, std::size_t count) {
                                 std::copy_n(r + first, count, residuals + first);
                                 return math::mpfit_piece_sum_of_squares(count, residuals + first);
                             },
                             math::mpfit_add_square_sums);
    merit = math::mpfit_enorm(m, residuals, squares);
    return 0;
}

double mpfit_largest_violation(const std::vector<constraint_t>& constraints) {
    double largest = 0.0;
    for (const constraint_t& constraint : constraints)
        largest = std::max(largest, std::abs(constraint.getp()->get_violation()));
    return largest;
}

int mpfit_evaluate_penalized(mpfit_minimizer_t& minimizer, std::size_t n, std::size_t m, const double* x,
                             double* residuals, const std::vector<double>& multipliers, double mu, double& merit,
                             bool scaled, const std::vector<constraint_t>* constraints) {
    mpfit_evaluate_residuals(minimizer, n, m, x, residuals, merit, scaled);
    const std::vector<constraint_t> own = constraints ? std::vector<constraint_t>() : minimizer.get_constraints();
    const std::vector<constraint_t>& list = constraints ? *constraints : own;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double h = list[i].getp()->get_violation();
        merit += mu / 3.0 * std::pow(std::abs(h), 3) + multipliers.at(i) * h + mu / 2.0 * h * h;
    }
    return 0;
}

namespace {

// Which columns are differenced and which are compared, and what that asks of the pass.
struct column_plan {
    std::vector<column_kind> kinds;
    bool any_supplied = false;
    bool any_debug = false;
    bool any_differenced = false;
};

void plan_columns(std::size_t n, const mpfit_step_options_t& options, column_plan& plan) {
    plan.kinds.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        const int side = option(options.side, j);
        const bool debugged = option(options.debug, j) == 1;
        plan.kinds[j] = {side != 3, debugged};
        plan.any_supplied = plan.any_supplied || side == 3 || debugged;
        plan.any_debug = plan.any_debug || debugged;
        plan.any_differenced = plan.any_differenced || side != 3;
    }
}

}  // namespace

int mpfit_jacobian(std::size_t m, std::size_t n, double* x, const double* fvec, double* fjac, double epsfcn,
                   double* work, std::size_t& nfev, const mpfit_step_options_t& options, const double* upper,
                   mpfit_minimizer_t& minimizer, const std::vector<double>&, double, bool scaled,
                   const std::vector<constraint_t>*, bool restore) {
    column_plan plan;
    std::vector<double> previous;
    try {
        plan_columns(n, options, plan);
        previous.resize(plan.any_debug ? m : 0);
    } catch (const std::bad_alloc&) {
        return 5;
    }
    // The merit and its penalty are not needed here, only the residuals, read where they stand.
    const auto evaluate = [&] {
        ++nfev;
        return evaluate_models(minimizer, n, m, x, work, scaled);
    };
    // Residuals at x + step, x restored.
    const auto evaluate_at = [&](std::size_t j, double step) {
        const double xj = x[j];
        x[j] = xj + step;
        const double* r = evaluate();
        x[j] = xj;
        return r;
    };

    const double eps = std::sqrt(std::max(epsfcn, mpfit_epsilon));
    // Only the columns left to the residual function are cleared: a differenced one is written whole.
    for (std::size_t j = 0; j < n; ++j)
        if (!plan.kinds[j].differenced) std::fill(fjac + j * m, fjac + (j + 1) * m, 0.0);
    // The residual function supplies no derivatives: such columns keep 0.
    if (plan.any_supplied) evaluate();
    if (plan.any_debug) {
        std::printf("FJAC DEBUG BEGIN\n");
        std::printf("#  %10s %10s %10s %10s %10s %10s\n", "IPNT", "FUNC", "DERIV_U", "DERIV_N", "DIFF_ABS", "DIFF_REL");
    }
    for (std::size_t j = 0; j < n; ++j) {
        const column_kind kind = plan.kinds[j];
        if (kind.debugged) std::printf("FJAC PARM %zu\n", j);
        if (!kind.differenced) continue;
        const int side = option(options.side, j);
        double h = step_size(options, j, x[j], eps);
        // Near the upper limit the automatic step goes backwards, so no trial point passes it.
        if (side == -1 || (side == 0 && x[j] > upper[j] - h)) h = -h;
        double* column = &fjac[j * m];
        const double* r = evaluate_at(j, h);
        if (side <= 1) {
            // A one-sided column is compared with the 0 that no supplied derivative gave.
            if (kind.debugged) std::fill(previous.begin(), previous.end(), 0.0);
            difference_quotients(m, r, fvec, h, column);
        } else {
            std::copy(r, r + m, column);
            if (kind.debugged) std::copy(column, column + m, previous.begin());
            difference_quotients(m, column, evaluate_at(j, -h), 2.0 * h, column);
        }
        if (kind.debugged)
            print_check_rows(m, fvec, previous.data(), column, option(options.debug_rel_tol, j),
                             option(options.debug_abs_tol, j));
    }
    if (plan.any_debug) std::printf("FJAC DEBUG END\n");
    // Leaves the parameters and the models at x.
    if (plan.any_differenced && restore) evaluate();
    return 0;
}

}  // namespace ulvane::core::optimizer
