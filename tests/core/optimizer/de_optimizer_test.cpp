// Differential evolution over model stacks: the stop reasons and their messages, the convergence
// test (also over a 5-D Rosenbrock functor), every strategy with the least-squares polish on the
// Rosenbrock function, the Rastrigin global minimum, repeatability from one engine state and
// under parallel model evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/optimizer/de_sa_fixture.h"
#include "ulvane/core/entities/scoped_connection_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/optimizer/de_strategies.h"

namespace {

using namespace de_sa_fixture;

// The least Rosenbrock cost over the individuals, each mapped back from the unit box to x and y
// in [-2, 2]: the best that a run of no generations can report.
double least_rosenbrock_cost(const op::population_t& population) {
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < population.individuals(); ++i) {
        const double x = -2 + 4 * population(i, 0);
        const double y = -2 + 4 * population(i, 1);
        least = std::min(least, (1 - x) * (1 - x) + 100 * (y - x * x) * (y - x * x));
    }
    return least;
}

TEST(de_optimizer, zero_generations_end_with_the_iteration_limit) {
    rosenbrock f;
    optimizer_t optimizer = make_de(f.stack, {.max_iterations = 0, .polish_iterations = 0});
    EXPECT_FALSE(optimizer.minimize());
    EXPECT_EQ(optimizer.get_status(), 1);
    EXPECT_EQ(optimizer.get_message(), "maximum number of iterations reached");
    EXPECT_EQ(optimizer.get_progress(), 0.0);
    // The best of the initial population, whose row 0 is the start point, of cost 24.2.
    const double least = least_rosenbrock_cost(implementation_of<test_de>(optimizer).get_population());
    EXPECT_LT(least, 24.2);
    EXPECT_NEAR(optimizer.get_cost(), least, 1e-12 * least);
}

TEST(de_optimizer, the_evaluation_limit_stops_at_the_first_evaluated_trial) {
    rosenbrock f;
    optimizer_t optimizer = make_de(f.stack, {.max_evaluations = 0, .polish_iterations = 0});
    optimizer.minimize();
    EXPECT_EQ(optimizer.get_status(), 1);
    EXPECT_EQ(optimizer.get_message(), "maximum number of function calls reached");
    // One trial more than a run of no generations, whose population counted without stopping.
    rosenbrock g;
    optimizer_t none = make_de(g.stack, {.max_iterations = 0, .max_evaluations = 0, .polish_iterations = 0});
    none.minimize();
    EXPECT_EQ(none.get_message(), "maximum number of iterations reached");
    EXPECT_EQ(optimizer.get_num_evaluations(), none.get_num_evaluations() + 1);
}

TEST(de_optimizer, an_unknown_strategy_fails_without_message) {
    for (const char* name : {"best1", "Best1bin", "sqg1bin", ""}) {
        rosenbrock f;
        optimizer_t optimizer = make_de(f.stack, {.strategy = name});
        EXPECT_FALSE(optimizer.minimize());
        EXPECT_EQ(optimizer.get_status(), 2) << name;
        EXPECT_EQ(optimizer.get_message(), "minimization failed without message") << name;
    }
}

TEST(de_optimizer, no_fit_parameters_cannot_form_a_population) {
    rosenbrock f;
    f.x.getp()->set_fixed(true);
    f.y.getp()->set_fixed(true);
    optimizer_t optimizer = make_de(f.stack);
    EXPECT_FALSE(optimizer.minimize());
    EXPECT_EQ(optimizer.get_status(), 2);
    EXPECT_EQ(optimizer.get_message(),
              "exception during optimization: Population and parameter numbers must be positive");
}

std::string population_refusal(int factor) {
    return "exception during optimization: \"Population Factor\" " + std::to_string(factor) +
           " x 2 fit parameters asks for a population above the limit of 10000 individuals";
}

// NP = factor x n beyond 10^4 individuals is refused before anything is made (2 x 10^7 took 1.5 GB
// and more than 20 s, 10^8 and 2^31 - 1 ended in std::bad_alloc); the limit itself holds.
TEST(de_optimizer, a_population_beyond_its_limit_is_refused_before_it_is_made) {
    for (const int factor : {5001, 20000000, 100000000, INT_MAX}) {
        rosenbrock f;
        optimizer_t optimizer = op::make_de_optimizer(f.stack);
        set_settings(optimizer, {{"Population Factor", factor}});
        EXPECT_FALSE(optimizer.minimize());
        EXPECT_EQ(optimizer.get_status(), 2);
        EXPECT_EQ(optimizer.get_message(), population_refusal(factor));
        EXPECT_EQ(implementation_of<de_t>(optimizer).get_population().individuals(), 0u);
        EXPECT_EQ(value_of(f.x), -1.2);
    }
    rosenbrock f;
    optimizer_t optimizer = make_de(f.stack, {.max_iterations = 0, .population_factor = 5000, .polish_iterations = 0});
    optimizer.minimize();
    EXPECT_EQ(optimizer.get_message(), "maximum number of iterations reached");
    const op::population_t& population = implementation_of<test_de>(optimizer).get_population();
    EXPECT_EQ(population.individuals(), 10000u);
    const double least = least_rosenbrock_cost(population);
    EXPECT_NEAR(optimizer.get_cost(), least, 1e-12 * least);
}

// A population of 100 individuals for one parameter finds the minimum 1 at p = 0.5 of
// (p - 0.5)^2 + 1.
TEST(de_functor_minimizer, a_large_honest_population_finds_the_minimum) {
    shifted_square f;
    real_t minimizer(std::make_unique<test_de_functor>(
        f.target, de_settings{.max_iterations = 200, .population_factor = 100, .polish_iterations = 0}));
    EXPECT_NEAR(minimizer.getp()->evaluate_with({0.5}), 1.0, 1e-10);
    EXPECT_NEAR(value_of(f.p), 0.5, 1e-5);
    EXPECT_EQ(implementation_of<test_de_functor>(minimizer).get_population().individuals(), 100u);
}

// The value 0 p at u = 0 against 1: the cost is 1 wherever p is.
TEST(de_optimizer, a_constant_cost_converges_after_one_generation_without_tolerances) {
    variable_t u{"u"};
    parameter_t p = limited("p", 0.5, 0, 1), q = limited("q", 0.5, 0, 1);
    modelstack_t stack =
        make_stack({fitting_model(times(times(identity(u), p), q), make_data({0}, {1}, {1}, 1), plain_cost())});
    optimizer_t optimizer = make_de(stack, {.tolerance = 0.0, .absolute_tolerance = 0.0, .polish_iterations = 0});
    EXPECT_TRUE(optimizer.minimize());
    EXPECT_EQ(optimizer.get_status(), 0);
    EXPECT_EQ(optimizer.get_message(), "minimum convergence reached");
    EXPECT_EQ(optimizer.get_iteration(), 1u);
    EXPECT_EQ(optimizer.get_cost(), 1.0);
}

// Cost (1 - x)^2 + 0.001, from the minimum itself. The relative tolerance 0.01 exceeds the
// minimum cost, but it is relative: the run goes on until the population has gathered. An
// absolute tolerance above the minimum ends the run after the first generation.
TEST(de_optimizer, the_tolerances_act_as_relative_and_absolute) {
    struct row {
        double tolerance, absolute_tolerance;
        bool after_one_generation;
    };
    for (const row& r : {row{0.01, 0.0, false}, row{0.0, 0.002, true}}) {
        variable_t t{"t"};
        parameter_t x = limited("x", 1.0, -2, 2);
        modelstack_t stack = make_stack(
            {fitting_model(times(identity(t), x), make_data({1}, {1}, {1}, 1), plain_cost()),
             fitting_model(times(identity(t), x), make_data({0}, {std::sqrt(0.001)}, {1}, 1), plain_cost())});
        optimizer_t optimizer = make_de(
            stack, {.tolerance = r.tolerance, .absolute_tolerance = r.absolute_tolerance, .polish_iterations = 0});
        optimizer.minimize();
        EXPECT_EQ(optimizer.get_message(), "minimum convergence reached");
        EXPECT_EQ(optimizer.get_iteration() == 1, r.after_one_generation) << optimizer.get_iteration();
        EXPECT_NEAR(optimizer.get_cost(), 0.001, 1e-12);
    }
}

class every_strategy : public ::testing::TestWithParam<std::string> {};

TEST_P(every_strategy, reaches_the_rosenbrock_minimum_with_the_polish) {
    rosenbrock f;
    optimizer_t optimizer = make_de(f.stack, {.max_iterations = 40, .strategy = GetParam()});
    // Forty generations may end on the limit; the polish reaches the minimum from there.
    const bool succeeded = optimizer.minimize();
    EXPECT_EQ(succeeded, optimizer.get_status() == 0) << optimizer.get_message();
    EXPECT_LT(optimizer.get_status(), 2) << optimizer.get_message();
    EXPECT_NEAR(value_of(f.x), 1.0, 1e-6);
    EXPECT_NEAR(value_of(f.y), 1.0, 1e-6);
    EXPECT_LT(optimizer.get_cost(), 1e-12);
    // The uncertainty pass: (J^T J)^-1 of the residuals at (1, 1), J = [[-20, 10], [-1, 0]].
    EXPECT_NEAR(f.x.getp()->get_error(), 1.0, 1e-5);
    EXPECT_NEAR(f.y.getp()->get_error(), std::sqrt(4.01), 1e-5);
}

std::vector<std::string> strategy_names() {
    std::vector<std::string> names;
    for (const auto& s : op::de_strategies()) names.push_back(s.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(de_optimizer, every_strategy, ::testing::ValuesIn(strategy_names()),
                         [](const auto& info) { return info.param; });

TEST(de_optimizer, best1bin_finds_the_rastrigin_global_minimum_and_its_errors) {
    rastrigin f;
    optimizer_t optimizer = make_de(f.stack, {.max_iterations = 200});
    expect_global_minimum(optimizer, f);
    rastrigin g;
    optimizer_t defaults = op::make_de_optimizer(g.stack);
    expect_global_minimum(defaults, g);
}

TEST(de_optimizer, a_refined_run_with_constraints_keeps_them) {
    rastrigin f;
    const parameter_t floor = parameter_t::make_from_value(0.5);
    optimizer_t optimizer = make_de(f.stack, {.max_iterations = 100, .refine_iterations = 5});
    // x >= 0.5: the constrained minimum is the local one near x = 1.
    implementation_of<test_de>(optimizer).attach(1, at_most(floor, f.x));
    f.x.getp()->set_value(3.3, false, true);
    optimizer.minimize();
    EXPECT_LT(optimizer.get_status(), 2) << optimizer.get_message();
    EXPECT_GE(value_of(f.x), 0.5);
    EXPECT_NEAR(value_of(f.x), 0.9950, 1e-3);
    EXPECT_NEAR(value_of(f.y), 0.0, 1e-6);
}

TEST(de_optimizer, reports_show_the_best_point_and_a_cancel_ends_the_run) {
    rastrigin f;
    optimizer_t optimizer = make_de(f.stack, {.max_iterations = 100, .report_interval = 1});
    expect_reports_and_cancel(optimizer, f);
}

TEST(de_optimizer, a_clone_repeats_the_run_of_its_source) {
    rastrigin f;
    // No polish, so that the outcome shows the random search itself.
    optimizer_t optimizer =
        make_de(f.stack, {.max_iterations = 15, .initialization = "random", .polish_iterations = 0});
    // The clone's model stack is a copy whose free parameters are shared with the source's.
    optimizer_t copy(ulvane::core::deep_copy, optimizer);
    const outcome first = run_from(optimizer, f, 3.3, -2.8);
    const outcome second = run_from(copy, f, 3.3, -2.8);
    EXPECT_EQ(first, second);
    // The source's engine has moved on: its next run differs.
    EXPECT_NE(run_from(optimizer, f, 3.3, -2.8), first);
}

// The functor variant runs no least-squares pass: the population alone finds the minimum, and the
// errors stay 0.
TEST(de_functor_minimizer, its_value_is_the_minimum_of_its_target) {
    shifted_square f;
    real_t minimizer(std::make_unique<test_de_functor>(f.target, de_settings{.max_iterations = 200}));
    EXPECT_NEAR(minimizer.getp()->evaluate_with({0.5}), 1.0, 1e-10);
    EXPECT_NEAR(value_of(f.p), 0.5, 1e-5);
    EXPECT_EQ(f.p.getp()->get_error(), 0.0);
    auto& de = implementation_of<test_de_functor>(minimizer);
    EXPECT_EQ(de.get_status(), 0) << de.get_message();
    EXPECT_EQ(de.get_message(), "minimum convergence reached");
}

// Whether the costs have gathered as the convergence test asks: the best within atol, or a spread
// (the range when the mean is below 2^-52, else the population standard deviation) within the
// tolerances.
bool population_met_tolerance(const ulvane::core::array_t<double>& costs, double tol, double atol) {
    const std::vector<double> c(costs.begin(), costs.end());
    const auto [low, high] = std::minmax_element(c.begin(), c.end());
    double mean = 0.0, squares = 0.0;
    for (double v : c) mean += v / static_cast<double>(c.size());
    for (double v : c) squares += (v - mean) * (v - mean);
    const double sigma = std::sqrt(squares / static_cast<double>(c.size()));
    if (std::abs(*low) <= atol) return true;
    return std::abs(mean) < 0x1p-52 ? *high - *low <= atol + tol : sigma <= std::abs(mean) * tol + atol;
}

// A run of the functor minimiser from the default seed at tolerance 1e-10, reporting the best cost
// of every generation.
struct rosenbrock_5d_run {
    rosenbrock_5d_run(const char* strategy, int max_iterations) {
        set_settings(minimizer, {{"Tolerance", 1e-10},
                                 {"Maximum Iterations", max_iterations},
                                 {"Report Interval", 1},
                                 {"Strategy", std::string(strategy)}});
        succeeded = de.minimize();
    }
    rosenbrock_sum f{5};
    real_t minimizer = op::make_de_minimizer(f.target);
    op::de_functor_optimizer_h& de = implementation_of<op::de_functor_optimizer_h>(minimizer);
    std::vector<double> bests;
    ulvane::core::scoped_connection_t reports =
        de.bind(op::iteration_event, [this] { bests.push_back(de.get_cost()); });
    bool succeeded = false;
};

// The first generation that ends ten generations of an unchanged best cost, or 0.
std::size_t first_stall(const std::vector<double>& bests) {
    for (std::size_t g = 10; g <= bests.size(); ++g)
        if (std::all_of(bests.begin() + (g - 10), bests.begin() + g, [&](double b) { return b == bests[g - 1]; }))
            return g;
    return 0;
}

// Every run stalls for ten generations long before it has converged; a stall used to end it as
// converged, with costs from 1e-5 to 5 and the population spread. A run stopped by its limit at
// such a stall says that it reached the limit.
TEST(de_functor_minimizer, a_run_ends_as_converged_only_once_its_population_has_gathered) {
    for (const char* strategy : {"randtobest1bin", "rand1bin", "currenttobest1bin", "best1bin"}) {
        SCOPED_TRACE(strategy);
        const rosenbrock_5d_run run(strategy, 20000);
        EXPECT_TRUE(run.succeeded);
        EXPECT_EQ(run.de.get_status(), 0);
        EXPECT_EQ(run.de.get_message(), "minimum convergence reached");
        EXPECT_TRUE(population_met_tolerance(run.de.get_costs(), 1e-10, 0.0));
        EXPECT_LT(run.de.get_cost(), 1e-10);
        for (const parameter_t& p : run.f.x) EXPECT_NEAR(value_of(p), 1.0, 1e-4);

        const std::size_t stall = first_stall(run.bests);
        ASSERT_GT(stall, 0u);
        EXPECT_LT(stall, run.bests.size());
        const rosenbrock_5d_run stalled(strategy, static_cast<int>(stall));
        EXPECT_EQ(first_stall(stalled.bests), stall);
        EXPECT_FALSE(stalled.succeeded);
        EXPECT_EQ(stalled.de.get_status(), 1);
        EXPECT_EQ(stalled.de.get_message(), "maximum number of iterations reached");
        EXPECT_FALSE(population_met_tolerance(stalled.de.get_costs(), 1e-10, 0.0));
    }
}

class de_optimizer_records : public registered_test {};

// The settings survive a save and load; the loaded engine is reseeded, the default one is not.
TEST_F(de_optimizer_records, a_round_trip_keeps_the_settings_and_reseeds_the_engine) {
    rosenbrock f;
    expect_round_trip_reseeds<de_t>(op::make_de_optimizer(f.stack));
}

// A population factor an archive carries beyond the limit is refused as set through the API; the
// archive as saved still reaches the Rosenbrock minimum.
TEST_F(de_optimizer_records, a_population_factor_patched_beyond_the_limit_is_refused) {
    namespace sz = ulvane::core::serialization;
    rosenbrock f;
    const std::string bytes =
        archive_bytes::write([&](auto& ar) { sz::save_optimizer_t(ar, op::make_de_optimizer(f.stack)); });
    const auto loaded = [](const std::string& record) {
        optimizer_t back;
        archive_bytes::read(record, [&](auto& ar) { sz::load_optimizer_t(ar, back); });
        return back;
    };
    for (const int factor : {100000000, INT_MAX}) {
        using archive_bytes::u32;
        optimizer_t back = loaded(archive_bytes::with_setting_value(bytes, "Population Factor", u32(10),
                                                                    u32(static_cast<std::uint32_t>(factor))));
        EXPECT_FALSE(back.minimize());
        EXPECT_EQ(back.get_status(), 2);
        EXPECT_EQ(back.get_message(), population_refusal(factor));
    }
    optimizer_t back = loaded(bytes);
    back.minimize();
    EXPECT_LT(back.get_status(), 2) << back.get_message();
    EXPECT_LT(back.get_cost(), 1e-12);
}

// A line over 64 points evaluated on four threads, then on one.
TEST(de_optimizer, parallel_model_evaluation_gives_the_single_thread_result) {
    expect_parallel_equals_serial(
        [](modelstack_t stack) { return make_de(stack, {.max_iterations = 30, .refine_iterations = 3}); });
}

TEST(de_optimizer, the_latin_hypercube_puts_one_individual_in_each_stratum) {
    variable_t t{"t"};
    parameter_t x = limited("x", 0.25, 0, 1);
    optimizer_t optimizer =
        make_de(make_stack({fitting_model(times(identity(t), x), make_data({1}, {1}, {1}, 1), plain_cost())}),
                {.max_iterations = 0, .population_factor = 1, .polish_iterations = 0});
    optimizer.minimize();
    const op::population_t& population = implementation_of<test_de>(optimizer).get_population();
    ASSERT_EQ(population.individuals(), 6u);
    EXPECT_EQ(population(0, 0), 0.25);
    std::vector<int> strata(6, 0);
    for (std::size_t i = 1; i < 6; ++i) ++strata.at(static_cast<std::size_t>(population(i, 0) * 6.0));
    EXPECT_EQ(std::count(strata.begin(), strata.end(), 1), 5);
}

}  // namespace
