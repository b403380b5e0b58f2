// The Levenberg-Marquardt optimiser: fits checked against closed forms, bounds and constraints,
// the outcome table, the run protocol (NaN cost, raise option, hooks, cancellation) and the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/optimizer/fit_fixture.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/python_hooks.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/optimizer/abc_minimizer_h.h"

namespace {

using namespace fit_fixture;
namespace fn = ulvane::core::functor;
namespace en = ulvane::core::entities;
namespace op = ulvane::core::optimizer;

double value_of(const parameter_t& p) { return p.getp()->get_value(); }
// Has a longer name because error_of already stands for the text of an exception thrown by a
// callable.
double error_of_parameter(const parameter_t& p) { return p.getp()->get_error(); }

// y = a + b x over eight points with unequal errors.
struct line_fit {
    variable_t x{"x"};
    // Several tests check that a fit left these start values, 0.5 and 1.0, untouched or brought
    // them back. The data lie near y = 1 + 2 x, so a fit that moves is easy to tell from one that
    // does not.
    parameter_t a = limited("a", 0.5), b = limited("b", 1.0);
    std::vector<double> xs{0, 1, 2, 3, 4, 5, 6, 7}, ys{1.1, 2.9, 5.2, 7.1, 8.8, 11.2, 13.1, 14.8},
        sigmas{0.1, 0.2, 0.1, 0.3, 0.2, 0.1, 0.2, 0.3};
    // line() takes the slope before the intercept. The members above must stay declared before the
    // model, since it is built from them.
    model_t model = fitting_model(line(x, b, a), make_data(xs, ys, sigmas, 1), plain_cost());
    // The stack refers to the same model as the member, so data set later through fit.model reach
    // an optimiser that already holds the stack.
    modelstack_t stack = make_stack({model});
};

TEST(lm_optimizer, a_straight_line_gives_the_normal_equation_solution_and_its_covariance) {
    line_fit fit;
    // Tighter than the default 1e-10, so that the stopping tests do not limit the accuracy
    // compared below.
    optimizer_t optimizer = make_lm(fit.stack, {.ftol = 1e-15, .xtol = 1e-15, .gtol = 1e-15});
    EXPECT_TRUE(optimizer.minimize());
    EXPECT_EQ(optimizer.get_status(), 0);
    // X^T W X and X^T W y with W = 1 / sigma^2.
    double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (std::size_t i = 0; i < fit.xs.size(); ++i) {
        const double w = 1.0 / (fit.sigmas[i] * fit.sigmas[i]);
        s += w, sx += w * fit.xs[i], sxx += w * fit.xs[i] * fit.xs[i];
        sy += w * fit.ys[i], sxy += w * fit.xs[i] * fit.ys[i];
    }
    // The normal matrix is [s, sx; sx, sxx]; its inverse is [sxx, -sx; -sx, s] / det, which gives
    // the solution here and the variances further down.
    const double det = s * sxx - sx * sx;
    const double a = (sxx * sy - sx * sxy) / det, b = (s * sxy - sx * sy) / det;
    // The forward-difference Jacobian (step sqrt(eps) |x|) carries a rounding error near 1e-8
    // relative; it sets both tolerances.
    EXPECT_NEAR(value_of(fit.a), a, 1e-8 * std::abs(a));
    EXPECT_NEAR(value_of(fit.b), b, 1e-8 * std::abs(b));
    // The errors are the roots of the inverse's diagonal, sxx / det for a and s / det for b, with
    // no scaling by the reduced chi-square.
    EXPECT_NEAR(error_of_parameter(fit.a), std::sqrt(sxx / det), 1e-7 * std::sqrt(sxx / det));
    EXPECT_NEAR(error_of_parameter(fit.b), std::sqrt(s / det), 1e-7 * std::sqrt(s / det));
}

// What a fit leaves: values, errors, status and evaluation count.
struct line_outcome {
    double a, b, error_a, error_b;
    std::int64_t status;
    std::size_t evaluations;
    // Compares the doubles exactly, without a tolerance, which is what a bit for bit repeat calls
    // for. A NaN in either outcome makes them unequal.
    bool operator==(const line_outcome&) const = default;
};

// Resets just the two values. The errors and the optimiser's storage stay as the last fit left
// them, which is the state the repeat test wants to start from.
line_outcome fit_line_from_start(line_fit& fit, optimizer_t& optimizer) {
    fit.a.getp()->set_value(0.5, false, true);
    fit.b.getp()->set_value(1.0, false, true);
    optimizer.minimize();
    return {value_of(fit.a),           value_of(fit.b),        error_of_parameter(fit.a),
            error_of_parameter(fit.b), optimizer.get_status(), optimizer.get_num_evaluations()};
}

// The optimiser keeps its work storage between fits: what a fit left there, of the same size or
// another, changes nothing in the next, which repeats a fresh optimiser's bit for bit.
TEST(lm_optimizer, a_later_fit_repeats_a_fresh_one_whatever_the_earlier_fits_left) {
    line_fit fit;
    optimizer_t optimizer = make_lm(fit.stack);
    const line_outcome first = fit_line_from_start(fit, optimizer);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(fit_line_from_start(fit, optimizer), first);

    // Five of the eight points: the same optimiser goes from 8 rows to 5 and back to 8, so its
    // storage is used both larger than needed and after a smaller fit.
    const std::vector<double> xs(fit.xs.begin(), fit.xs.begin() + 5), ys(fit.ys.begin(), fit.ys.begin() + 5),
        sigmas(fit.sigmas.begin(), fit.sigmas.begin() + 5);
    // Has parameters, model and optimiser of its own, so the reference for five points owes
    // nothing to the earlier fits.
    line_fit fresh;
    fresh.model.set_data(make_data(xs, ys, sigmas, 1));
    optimizer_t fresh_optimizer = make_lm(fresh.stack);
    const line_outcome fewer = fit_line_from_start(fresh, fresh_optimizer);
    fit.model.set_data(make_data(xs, ys, sigmas, 1));
    EXPECT_EQ(fit_line_from_start(fit, optimizer), fewer);

    fit.model.set_data(make_data(fit.xs, fit.ys, fit.sigmas, 1));
    EXPECT_EQ(fit_line_from_start(fit, optimizer), first);
}

// a exp(-k x) + c against 3 exp(-0.4 x) + 0.5 at x = 0, 0.5, ..., 10 with unit errors.
struct exponential_fit {
    // k_max lets a test put the true k = 0.4 outside the limits.
    exponential_fit(double a0, double k0, double c0, double k_max = 1e3)
        : a(limited("a", a0, 0.0, 10.0)), k(limited("k", k0, 0.0, k_max)), c(limited("c", c0, 0.0, 10.0)) {}
    variable_t x{"x"};
    parameter_t a, k, c;
    // The initialisers run in the order of declaration: ys reads xs, and the stack reads both
    // along with the parameters, so these members cannot be reordered freely.
    std::vector<double> xs = [] {
        std::vector<double> grid;
        for (int i = 0; i <= 20; ++i) grid.push_back(0.5 * i);
        return grid;
    }();
    std::vector<double> ys = [this] {
        std::vector<double> data;
        for (double v : xs) data.push_back(3.0 * std::exp(-0.4 * v) + 0.5);
        return data;
    }();
    // exp(-(x k)); the amplitude and the offset are added when the stack is built.
    real_t decay = real_t(std::make_unique<fn::exp_functor_h<real_t, real_t>>(
        real_t(std::make_unique<fn::unary_minus_functor_h<real_t, real_t>>(times(identity(x), k)))));
    // The 21 unit errors must match the grid, which runs over i = 0 to 20.
    modelstack_t stack = make_stack(
        {fitting_model(plus(times(decay, a), c), make_data(xs, ys, std::vector<double>(21, 1.0), 1), plain_cost())});
};

TEST(lm_optimizer, a_noise_free_exponential_is_recovered) {
    // c starts exactly on its lower limit 0, so the fit also has to move a parameter off a limit
    // to reach 0.5.
    exponential_fit fit(1.0, 0.1, 0.0);
    optimizer_t optimizer = make_lm(fit.stack);
    EXPECT_TRUE(optimizer.minimize());
    EXPECT_EQ(optimizer.get_status(), 0) << optimizer.get_message();
    EXPECT_NEAR(value_of(fit.a), 3.0, 1e-8);
    EXPECT_NEAR(value_of(fit.k), 0.4, 1e-8);
    EXPECT_NEAR(value_of(fit.c), 0.5, 1e-8);
}

// a exp(-k x) + c from (1, 0.1, 0) against 3 exp(-0.4 x) + 0.5 with errors 0.01 at 200003
// points in [0, 10): enough work for the evaluations to go to the functor's pool on more than
// one thread, and rows for the passes over them to go in pieces, the last one partial.
struct long_exponential_fit {
    static constexpr std::size_t points = 200003;
    // Runs after all member initialisers, when the functor is already part of the stack.
    explicit long_exponential_fit(int threads) { functor.getp()->set_num_threads(threads); }
    variable_t x{"x"};
    parameter_t a = limited("a", 1.0), k = limited("k", 0.1), c = limited("c", 0.0);
    std::vector<double> xs = [] {
        std::vector<double> grid(points);
        // Divides by the number of points and not by one less, so the last x stays just below 10.
        // The reference Jacobian in the test repeats this formula and must change with it.
        for (std::size_t i = 0; i < points; ++i) grid[i] = 10.0 * static_cast<double>(i) / points;
        return grid;
    }();
    real_t decay = real_t(std::make_unique<fn::exp_functor_h<real_t, real_t>>(
        real_t(std::make_unique<fn::unary_minus_functor_h<real_t, real_t>>(times(identity(x), k)))));
    // Kept as a member so that the constructor can set its thread count and the test can look at
    // its pool.
    real_t functor = plus(times(decay, a), c);
    modelstack_t stack = make_stack({fitting_model(functor,
                                                   make_data(
                                                       xs,
                                                       [this] {
                                                           std::vector<double> ys;
                                                           for (double v : xs)
                                                               ys.push_back(3.0 * std::exp(-0.4 * v) + 0.5);
                                                           return ys;
                                                       }(),
                                                       std::vector<double>(points, 0.01), 1),
                                                   plain_cost())});
};

struct long_outcome {
    double a, k, c, error_a, error_k, error_c, cost;
    std::int64_t status;
    std::size_t evaluations;
    // Exact comparison here too: a sum taken in a different order on another thread count would
    // already make two outcomes unequal.
    bool operator==(const long_outcome&) const = default;
};

// The fit on 1, 3 and all threads: the same parameters, cost, errors (the covariance's diagonal),
// status and evaluation count bit for bit, and the errors those of the covariance
// (J^T W J)^-1 of the exact Jacobian at the solution.
TEST(lm_optimizer, a_long_fit_is_the_same_bit_for_bit_on_any_thread_count) {
    std::vector<long_outcome> outcomes;
    // 0 asks for all threads.
    for (const int threads : {1, 3, 0}) {
        SCOPED_TRACE(threads);
        long_exponential_fit fit(threads);
        optimizer_t optimizer = make_lm(fit.stack);
        EXPECT_TRUE(optimizer.minimize()) << optimizer.get_message();
        const auto& implementation = dynamic_cast<fn::abc_functor_h<real_t>&>(*fit.functor.getp());
        // Makes sure the comparison is a real one: without a pool for 3 and 0, all three fits
        // would be serial and agree trivially.
        EXPECT_EQ(implementation.thread_pool() != nullptr, threads != 1);
        outcomes.push_back({value_of(fit.a), value_of(fit.k), value_of(fit.c), error_of_parameter(fit.a),
                            error_of_parameter(fit.k), error_of_parameter(fit.c), optimizer.get_cost(),
                            optimizer.get_status(), optimizer.get_num_evaluations()});
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[0]);
    // One outcome is enough for the checks below, as the other two have just been compared with
    // it.
    const long_outcome& fit = outcomes[0];
    EXPECT_EQ(fit.status, 0);
    EXPECT_NEAR(fit.a, 3.0, 1e-8);
    EXPECT_NEAR(fit.k, 0.4, 1e-8);
    EXPECT_NEAR(fit.c, 0.5, 1e-8);
    // J^T W J of the columns exp(-k x), -a x exp(-k x), 1 over sigma, inverted by cofactors.
    long double g[3][3] = {};
    for (std::size_t i = 0; i < long_exponential_fit::points; ++i) {
        const long double x = 10.0L * static_cast<long double>(i) / long_exponential_fit::points;
        const long double e = std::exp(-0.4L * x);
        // Uses the true a = 3 and k = 0.4, which the fit has matched to 1e-8. Each column is
        // divided by the error 0.01, so the products summed below already carry the weight 1 /
        // sigma^2.
        const long double j[3] = {e / 0.01L, -3.0L * x * e / 0.01L, 1.0L / 0.01L};
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) g[p][q] += j[p] * j[q];
    }
    // The cyclic indices bring the sign with them. For p = 0, q = 1 they are p1 = 1, p2 = 2, q1 =
    // 2, q2 = 0, giving g12 g20 - g10 g22, which is the minor already negated.
    const auto cofactor = [&](int p, int q) {
        const int p1 = (p + 1) % 3, p2 = (p + 2) % 3, q1 = (q + 1) % 3, q2 = (q + 2) % 3;
        return g[p1][q1] * g[p2][q2] - g[p1][q2] * g[p2][q1];
    };
    // Expansion along the first row.
    const long double det = g[0][0] * cofactor(0, 0) + g[0][1] * cofactor(0, 1) + g[0][2] * cofactor(0, 2);
    const double errors[3] = {fit.error_a, fit.error_k, fit.error_c};
    for (int p = 0; p < 3; ++p) {
        // The matrix is symmetric, so a diagonal element of its inverse is simply the cofactor
        // over the determinant. The relative tolerance 1e-6 leaves room for the optimiser's
        // forward-difference Jacobian.
        const double expected = std::sqrt(static_cast<double>(cofactor(p, p) / det));
        EXPECT_NEAR(errors[p], expected, 1e-6 * expected) << p;
    }
}

// k = 0.5 set past its limits [0, 0.35]: the fit starts from k = 0.35 and says so, and no value
// outside the limits, let alone a NaN, reaches the parameter. The optimum lies on k = 0.35, where
// a and c are the linear least-squares fit of the data to exp(-0.35 x) and 1.
TEST(lm_optimizer, a_start_outside_the_limits_begins_on_the_nearer_limit) {
    // The last argument caps k at 0.35, below the 0.4 that made the data.
    exponential_fit fit(1.0, 0.1, 0.0, 0.35);
    fit.k.getp()->set_value(0.5, true, true);
    std::vector<double> seen;
    // Bound after k was set to 0.5, so that this change is not recorded and the list holds just
    // what the fit itself sends.
    const auto connection = fit.k.bind(ulvane::core::value_changed_event, [&] { seen.push_back(value_of(fit.k)); });
    optimizer_t optimizer = make_lm(fit.stack);
    EXPECT_TRUE(optimizer.minimize()) << optimizer.get_message();
    EXPECT_TRUE(optimizer.get_message().ends_with("; start values outside the limits were moved onto them: k"))
        << optimizer.get_message();
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(seen.empty());
    // A NaN fails both comparisons, so this rejects it as well.
    for (double v : seen) EXPECT_TRUE(v >= 0.0 && v <= 0.35) << v;
    // Sums for the linear fit of a and c with k held at 0.35. With unit errors s is just the
    // number of points, 21.
    double s = 0, se = 0, see = 0, sy = 0, sey = 0;
    for (std::size_t i = 0; i < fit.xs.size(); ++i) {
        const double e = std::exp(-0.35 * fit.xs[i]);
        s += 1, se += e, see += e * e, sy += fit.ys[i], sey += e * fit.ys[i];
    }
    const double det = s * see - se * se;
    // Exact equality: a parameter held by a limit has the limit's own value, not one close to it.
    EXPECT_EQ(value_of(fit.k), 0.35);
    EXPECT_NEAR(value_of(fit.a), (s * sey - se * sy) / det, 1e-7);
    EXPECT_NEAR(value_of(fit.c), (see * sy - se * sey) / det, 1e-7);
}

// Residuals 10 (y - x^2) and 1 - x from two one-point models: u x x - u y at u = 10 against 0,
// and t x at t = 1 against 1.
struct rosenbrock_fit {
    variable_t u{"u"}, t{"t"};
    // At the start (-1.2, 1) the residuals are 10 (1 - 1.44) = -4.4 and 1 + 1.2 = 2.2, a sum of
    // squares of 24.2.
    parameter_t x = limited("x", -1.2), y = limited("y", 1.0);
    // Each model gives one row, so two rows meet two free parameters. Neither model alone could
    // fix both: the first is zero along the whole curve y = x^2, and the second does not contain
    // y.
    modelstack_t stack = make_stack({fitting_model(real_t(std::make_unique<fn::minus_functor_h<real_t, real_t, real_t>>(
                                                       times(times(identity(u), x), x), times(identity(u), y))),
                                                   make_data({10}, {0}, {1}, 1), plain_cost()),
                                     fitting_model(times(identity(t), x), make_data({1}, {1}, {1}, 1), plain_cost())});
};

TEST(lm_optimizer, the_rosenbrock_residuals_reach_the_minimum) {
    rosenbrock_fit fit;
    optimizer_t optimizer = make_lm(fit.stack);
    optimizer.minimize();
    EXPECT_EQ(optimizer.get_status(), 0) << optimizer.get_message();
    EXPECT_NEAR(value_of(fit.x), 1.0, 1e-8);
    EXPECT_NEAR(value_of(fit.y), 1.0, 1e-8);
}

TEST(lm_optimizer, an_optimum_outside_the_box_leaves_the_parameter_on_its_limit_with_error_0) {
    line_fit fit;
    // The free slope is near 2, so the best b within these limits is 1.5.
    fit.b.getp()->set_limits(0.0, 1.5);
    optimizer_t optimizer = make_lm(fit.stack);
    optimizer.minimize();
    EXPECT_EQ(optimizer.get_status(), 0) << optimizer.get_message();
    EXPECT_EQ(value_of(fit.b), 1.5);
    // Error 0 marks a parameter stopped by its limit; it does not mean that the value is known
    // exactly. The other parameter still gets its error.
    EXPECT_EQ(error_of_parameter(fit.b), 0.0);
    EXPECT_GT(error_of_parameter(fit.a), 0.0);
}

TEST(lm_optimizer, a_constraint_penalty_keeps_the_result_feasible) {
    // The line over x / 1000: a free slope near 2000, held to b <= 1800.
    line_fit fit;
    // Changes just the vector in the fixture; the model sees the new x once set_data is called
    // below.
    for (double& v : fit.xs) v /= 1000.0;
    fit.model.set_data(make_data(fit.xs, fit.ys, fit.sigmas, 1));
    // The default upper limit of 1000 would stop b before it came near the constraint, so it is
    // widened first. The start at 1000 then satisfies b <= 1800.
    fit.b.getp()->set_limits(0.0, 1e4);
    fit.b.getp()->set_value(1000.0, false, true);
    const parameter_t limit = parameter_t::make_from_value(1800.0);
    optimizer_t optimizer = make_lm(fit.stack);
    // Attached to the implementation inside the handle, after the optimiser was made. The key has
    // no meaning beyond telling constraints apart.
    implementation(optimizer).attach(
        1,
        constraint_t::make_from_handler(std::make_unique<en::bool_less_equal_operator_h<constraint_t>>(fit.b, limit)));
    optimizer.minimize();
    EXPECT_EQ(optimizer.get_status(), 0) << optimizer.get_message();
    EXPECT_LE(value_of(fit.b), 1800.0 + 1e-6);
    // The lower bound shows that b really climbed from 1000 to the constraint; without it a fit
    // that never moved would pass.
    EXPECT_GT(value_of(fit.b), 1790.0);
}

TEST(lm_optimizer, a_fit_held_outside_its_constraint_is_not_reported_as_converged) {
    // Over x itself the penalty of b <= 1.8 is too weak against the residuals: the fit settles
    // near the free optimum b = 2, where the gradient test alone would grant code 14.
    line_fit fit;
    const parameter_t limit = parameter_t::make_from_value(1.8);
    optimizer_t optimizer = make_lm(fit.stack);
    implementation(optimizer).attach(
        1,
        constraint_t::make_from_handler(std::make_unique<en::bool_less_equal_operator_h<constraint_t>>(fit.b, limit)));
    optimizer.minimize();
    // Checks first that the constraint is really broken at the end. Otherwise the status below
    // would say nothing about how such a result is reported.
    EXPECT_GT(value_of(fit.b), 1.8);
    EXPECT_EQ(optimizer.get_status(), 2);
    EXPECT_EQ(optimizer.get_message(), "Initial values inconsistent with constraints");
}

TEST(lm_optimizer, an_empty_target_is_refused) {
    // The refusal comes from the constructor, before any call of minimize().
    EXPECT_EQ(error_of([] { make_lm(modelstack_t()); }), "lm_optimizer: empty target is not allowed");
}

TEST(lm_optimizer, input_problems_fail_with_their_messages_and_leave_the_parameters) {
    // make() may change the fixture it is given before it builds the optimiser, so each row can
    // introduce its own fault.
    struct row {
        const char* what;
        std::function<optimizer_t(line_fit&)> make;
        const char* message;
    };
    const std::vector<row> rows{
        {"m = 0", [](line_fit&) { return make_lm(make_stack({})); }, "no user data points were supplied"},
        {"n = 0",
         [](line_fit& f) {
             // With both parameters fixed there is nothing left to vary, although the data are
             // complete.
             f.a.getp()->set_fixed(true), f.b.getp()->set_fixed(true);
             return make_lm(f.stack);
         },
         "no free parameters"},
        {"ftol 0", [](line_fit& f) { return make_lm(f.stack, {.ftol = 0.0}); }, "General input parameter error"},
        {"xtol < 0", [](line_fit& f) { return make_lm(f.stack, {.xtol = -1e-10}); }, "General input parameter error"},
        {"n > m",
         [](line_fit& f) {
             // One data point against two free parameters.
             f.model.set_data(make_data({1}, {2}, {1}, 1));
             return make_lm(f.stack);
         },
         "Not enough degrees of freedom"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Made anew for each row, so that fixed parameters or replaced data do not carry over to
        // the next.
        line_fit fit;
        optimizer_t optimizer = r.make(fit);
        EXPECT_FALSE(optimizer.minimize());
        EXPECT_EQ(optimizer.get_status(), 2);
        EXPECT_EQ(optimizer.get_message(), r.message);
        // The start values and the zero error show that a refused fit writes nothing back.
        EXPECT_EQ(value_of(fit.a), 0.5);
        EXPECT_EQ(value_of(fit.b), 1.0);
        EXPECT_EQ(error_of_parameter(fit.a), 0.0);
    }
}

TEST(lm_optimizer, zero_iterations_give_only_the_errors) {
    line_fit fit;
    // No step is taken, but the derivatives at the start point still give a covariance, so b gets
    // an error while its value stays at 1.0.
    optimizer_t optimizer = make_lm(fit.stack, {.max_iterations = 0});
    optimizer.minimize();
    EXPECT_EQ(optimizer.get_status(), 2);
    // The lower-case text belongs to code 0. Code 8 has the same words with a capital G, so the
    // exact spelling tells the two apart.
    EXPECT_EQ(optimizer.get_message(), "general input parameter error");
    EXPECT_EQ(value_of(fit.b), 1.0);
    EXPECT_GT(error_of_parameter(fit.b), 0.0);
    // Progress is the iteration over the iteration limit; with a limit of 0 it has to come out as
    // 0 and not as the NaN of 0 / 0.
    EXPECT_EQ(optimizer.get_progress(), 0.0);
}

TEST(lm_optimizer, residuals_that_are_zero_at_the_start_converge_in_orthogonality) {
    line_fit fit;
    // These data are exactly 0.5 + x, the line of the start values, so the residuals and with them
    // the gradient are zero before any step.
    fit.model.set_data(make_data(fit.xs, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5}, fit.sigmas, 1));
    optimizer_t optimizer = make_lm(fit.stack);
    optimizer.minimize();
    EXPECT_EQ(optimizer.get_status(), 0);
    EXPECT_EQ(optimizer.get_message(), "Convergence in orthogonality");
}

TEST(lm_optimizer, non_finite_residuals_end_the_fit_with_code_1) {
    // log(x a) from a = 2 towards a = exp(-5): the first step ends on the lower limit a = 0.
    variable_t x{"x"};
    parameter_t a = limited("a", 2.0, 0.0, 1e3);
    std::vector<double> xs{1, 2, 3, 4}, ys;
    // log(x a) = log(x) + log(a), so the data ask for log(a) = -5. From a = 2 the slope is 1 / 2
    // and the full linear step is -(0.693 + 5) * 2 = -11.4, far below the limit 0, where the
    // logarithm is minus infinity.
    for (double v : xs) ys.push_back(std::log(v) - 5.0);
    model_t model = fitting_model(real_t(std::make_unique<fn::log_functor_h<real_t, real_t>>(times(identity(x), a))),
                                  make_data(xs, ys, {1, 1, 1, 1}, 1), plain_cost());
    optimizer_t optimizer = make_lm(make_stack({model}));
    EXPECT_FALSE(optimizer.minimize());
    EXPECT_EQ(optimizer.get_status(), 2);
    EXPECT_EQ(optimizer.get_message(), "user function produced non-finite values");
    // The failed fit puts the start value back instead of leaving a on the limit.
    EXPECT_EQ(value_of(a), 2.0);
}

TEST(lm_optimizer, a_nan_start_cost_skips_the_run_and_raises_when_asked) {
    for (const bool raise : {false, true}) {
        line_fit fit;
        // One NaN among the data is enough to make the whole start cost NaN.
        fit.model.set_data(make_data(fit.xs, {1, 2, std::nan(""), 4, 5, 6, 7, 8}, fit.sigmas, 1));
        optimizer_t optimizer = make_lm(fit.stack, {.raise = raise});
        int finalized = 0;
        const auto connection = optimizer.bind(op::finalized_event, [&] { ++finalized; });
        if (raise) {
            // The exception text joins the message and the status code, hence the 2 at its end.
            EXPECT_EQ(error_of([&] { optimizer.minimize(); }),
                      "Minimization failed: status message/code: returned cost is NaN/2");
        } else {
            EXPECT_FALSE(optimizer.minimize());
        }
        // Status and message are set in both cases, so a caller that catches the exception can
        // still read them.
        EXPECT_EQ(optimizer.get_status(), 2);
        EXPECT_EQ(optimizer.get_message(), "returned cost is NaN");
        // initialize and finalize only.
        EXPECT_EQ(optimizer.get_num_evaluations(), 2u);
        // The finalised event is not sent for a run that was skipped.
        EXPECT_EQ(finalized, 0);
        EXPECT_EQ(value_of(fit.b), 1.0);
    }
}

// A stand-in for the Python layer that fails the methods it is told to fail.
struct fake_python {
    // Static because the hooks are plain functions without a context argument. The state therefore
    // outlives a test and has to be cleared before use.
    static inline std::vector<std::string> log;
    static inline std::string failing;
    static void incref(PyObject*) {}
    static void decref(PyObject*) {}
    static int gil_ensure() {
        log.push_back("ensure");
        return 1;
    }
    static void gil_release(int) { log.push_back("release"); }
    // Reports a failure through the error flag, while the return value stays true.
    static bool call_method(PyObject*, const std::string& method, int* error_flag) {
        log.push_back(method);
        *error_flag = method == failing ? -1 : 0;
        return true;
    }
    // Static storage keeps the table valid for as long as its address is installed.
    static constexpr en::python_hooks_t table{incref, decref, gil_ensure, gil_release, call_method};
};

TEST(lm_optimizer, hooks_run_with_the_gil_and_a_failing_one_fails_the_run) {
    en::install_python_hooks(&fake_python::table);
    // Serves just as an address: none of the fake hooks looks at what it points to.
    int object = 0;
    line_fit fit;
    optimizer_t optimizer = make_lm(fit.stack, {.report_interval = 1});
    implementation(optimizer).set_py_object(reinterpret_cast<PyObject*>(&object));
    // Cleared after the object is set, so that the first entry belongs to the run.
    fake_python::log.clear();
    fake_python::failing.clear();
    EXPECT_TRUE(optimizer.minimize());
    // The whole run is framed by the lock: it is taken before the first method is called and given
    // back after the last one.
    EXPECT_EQ(fake_python::log.front(), "ensure");
    EXPECT_EQ(fake_python::log[1], "on_initialized");
    EXPECT_EQ(fake_python::log.back(), "release");
    EXPECT_EQ(fake_python::log[fake_python::log.size() - 2], "on_finalized");

    // The second fit starts from the solution of the first, but a report precedes the first
    // Jacobian, so on_iteration is still called and can fail.
    fake_python::failing = "on_iteration";
    EXPECT_FALSE(optimizer.minimize());
    EXPECT_EQ(optimizer.get_status(), 2);
    EXPECT_EQ(optimizer.get_message(), "exception during optimization: Python 'on_iteration' method returned error");
    // The object is released before the table is removed, so the optimiser holds no Python object
    // once there are no hooks for it.
    implementation(optimizer).release_py_object();
    en::install_python_hooks(nullptr);
}

TEST(lm_optimizer, a_cancel_during_the_fit_keeps_the_point_and_gives_no_errors) {
    line_fit fit;
    optimizer_t optimizer = make_lm(fit.stack, {.report_interval = 1});
    int reports = 0;
    const auto connection = optimizer.bind(op::iteration_event, [&] {
        // The first report comes at the start point, before any step. Waiting for the second makes
        // sure that b has moved by the time the fit stops, which the checks below need.
        if (++reports == 2) optimizer.cancel();
    });
    optimizer.cancel();  // before the run: cleared by the initialisation
    // An interruption by the user counts as a success: true and status 0, with just the message
    // and is_cancelled() to tell it from convergence.
    EXPECT_TRUE(optimizer.minimize());
    EXPECT_TRUE(optimizer.is_cancelled());
    EXPECT_EQ(optimizer.get_status(), 0);
    EXPECT_EQ(optimizer.get_message(), "optimizer was interrupted by user");
    EXPECT_EQ(reports, 2);
    EXPECT_NE(value_of(fit.b), 1.0);
    // No covariance is taken from an interrupted fit, so the error stays 0.
    EXPECT_EQ(error_of_parameter(fit.b), 0.0);
}

TEST(lm_optimizer, reports_come_before_each_jacobian_and_progress_follows_them) {
    line_fit fit;
    optimizer_t optimizer = make_lm(fit.stack, {.max_iterations = 40, .report_interval = 1});
    std::vector<double> costs;
    std::vector<std::size_t> iterations;
    // Taken before the fit moves the parameters, as the reference for the first report.
    const double start_cost = fit.stack.evaluate_cost(false, true);
    const auto connection = optimizer.bind(op::iteration_event, [&] {
        costs.push_back(optimizer.get_cost());
        iterations.push_back(optimizer.get_iteration());
    });
    optimizer.minimize();
    ASSERT_FALSE(costs.empty());
    EXPECT_EQ(iterations.front(), 1u);
    // The first report carries the cost of the start point, since it comes before any step.
    EXPECT_NEAR(costs.front(), start_cost, 1e-12 * start_cost);
    EXPECT_DOUBLE_EQ(optimizer.get_progress(), static_cast<double>(optimizer.get_iteration()) / 40.0);
}

TEST(lm_optimizer, restoring_the_start_values_sends_no_value_change) {
    line_fit fit;
    optimizer_t optimizer = make_lm(fit.stack);
    optimizer.minimize();
    // Created after the fit, so it counts just what the restoring sends.
    event_count_t changes(fit.b, ulvane::core::value_changed_event);
    optimizer.restore_initial_values();
    // The values do change back; what is missing is the notice, so a listener that must follow
    // them has to read them again.
    EXPECT_EQ(value_of(fit.b), 1.0);
    EXPECT_EQ(value_of(fit.a), 0.5);
    EXPECT_EQ(changes.count, 0);
}

TEST(lm_optimizer, the_outcome_table_gives_both_general_errors_their_own_text) {
    // Starts at a value that differs from the statuses expected below, so a call that left it
    // alone would be noticed.
    std::uint64_t status = 99;
    const char* message = nullptr;
    // An assertion that stops the test, because the message is null until a call fills it, and a
    // std::string must not be built from a null pointer.
    ASSERT_TRUE(op::lm_outcome(0, status, message));
    EXPECT_EQ(std::string(message), "general input parameter error");
    ASSERT_TRUE(op::lm_outcome(8, status, message));
    EXPECT_EQ(std::string(message), "General input parameter error");
    // The limits are no convergence.
    ASSERT_TRUE(op::lm_outcome(15, status, message));
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(std::string(message), "Maximum number of iterations reached");
    ASSERT_TRUE(op::lm_outcome(190, status, message));
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(std::string(message), "Maximum number of function calls reached");
    // A code without an entry in the table is reported by the return value.
    EXPECT_FALSE(op::lm_outcome(10, status, message));
}

TEST(lm_optimizer, the_evaluation_limit_ends_with_190_unless_the_iteration_limit_comes_with_it) {
    // One evaluation is allowed in both rows, so that limit is reached each time. With 200
    // iterations it alone ends the fit; with 2 both limits are met together, and the text of the
    // iteration limit wins.
    for (const auto& [iterations, status_text] : std::vector<std::pair<int, std::string>>{
             {200, "Maximum number of function calls reached"}, {2, "Maximum number of iterations reached"}}) {
        line_fit fit;
        optimizer_t optimizer = make_lm(fit.stack, {.max_iterations = iterations, .max_evaluations = 1});
        // Reaching a limit is not a success, although its status 1 sets it apart from the failures
        // with status 2.
        EXPECT_FALSE(optimizer.minimize());
        EXPECT_EQ(optimizer.get_status(), 1);
        EXPECT_EQ(optimizer.get_message(), status_text);
    }
}

// The settings in visiting order, by name.
std::vector<std::pair<std::string, ulvane::core::setting_value_t>> settings_of(optimizer_t& optimizer) {
    std::vector<std::pair<std::string, ulvane::core::setting_value_t>> settings;
    optimizer.visit_settings([&](setting_t& s) { settings.emplace_back(s.getp()->get_name(), s.getp()->get_value()); },
                             0);
    return settings;
}

class lm_record : public registered_test {};

TEST_F(lm_record, a_reloaded_optimizer_has_its_settings_and_fits_again) {
    line_fit fit;
    // Made by the library's own factory, so the record is that of the library's class and not of
    // constrained_lm.
    optimizer_t optimizer = op::make_lm_optimizer(fit.stack);
    double tolerance = 1e-9;
    optimizer.visit_settings(
        [&](setting_t& s) {
            // The sum grows before it is assigned, so the tolerances become 2e-9, 3e-9 and so on.
            // Distinct values would reveal two tolerances swapped in the record.
            if (s.getp()->get_name().ends_with("tol")) s.getp()->set_value((tolerance += 1e-9), true);
        },
        0);
    const auto before = settings_of(optimizer);
    const std::string bytes =
        archive_bytes::write([&](auto& ar) { ulvane::core::serialization::save_optimizer_t(ar, optimizer); });
    optimizer_t back;
    archive_bytes::read(bytes, [&](auto& ar) { ulvane::core::serialization::load_optimizer_t(ar, back); });
    const auto after = settings_of(back);
    // Stops the test on a different count, as the loop indexes both lists with the same i.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
    }
    // Pins the visiting order at the end of the list, where the tolerances stand.
    EXPECT_EQ(after[after.size() - 3].first, "ftol");
    EXPECT_EQ(after.back().first, "gtol");
    // The reloaded optimiser is given nothing else, so a successful fit shows that its target,
    // with models, data and parameters, came back as well.
    EXPECT_TRUE(back.minimize());
    EXPECT_EQ(back.get_status(), 0) << back.get_message();
}

}  // namespace
