// Simulated annealing over model stacks: the stop codes and their messages, the start
// temperature, the polish note, the Rastrigin global minimum, repeatability from one engine
// state and under parallel model evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/optimizer/de_sa_fixture.h"

namespace {

using namespace de_sa_fixture;

TEST(sa_optimizer, no_levels_end_with_the_iteration_limit_or_at_a_cold_start) {
    struct row {
        int max_iterations;
        double initial_temperature, min_temperature;
        std::int64_t status;
        const char* message;
    };
    // The floor is the schedule's normal end and succeeds; the level limit does not.
    for (const row& r : {row{0, 5.0, 1e-8, 1, "maximum number of iterations reached"},
                         row{0, 1e-9, 1e-8, 0, "minimum temperature reached"},
                         row{50, 1e-8, 1e-8, 0, "minimum temperature reached"}}) {
        rosenbrock f;
        optimizer_t optimizer = make_sa(f.stack, {.max_iterations = r.max_iterations,
                                                  .initial_temperature = r.initial_temperature,
                                                  .min_temperature = r.min_temperature,
                                                  .final_polish_iterations = 0});
        EXPECT_EQ(optimizer.minimize(), r.status == 0) << r.max_iterations;
        EXPECT_EQ(optimizer.get_status(), r.status) << r.max_iterations;
        EXPECT_EQ(optimizer.get_message(), r.message) << r.max_iterations;
        // No trial was made: the start point is the best point.
        EXPECT_EQ(value_of(f.x), -1.2);
        EXPECT_EQ(value_of(f.y), 1.0);
        EXPECT_EQ(optimizer.get_progress(), r.max_iterations == 0 ? 0.0 : 1.0 / 50.0);
    }
}

// With the defaults the schedule cools to its floor well within its levels: the normal end of a
// run, which succeeds, so that "Raise on Failure" lets it pass.
TEST(sa_functor_minimizer, a_default_run_ends_at_the_temperature_floor_with_success) {
    rosenbrock_sum f(2);
    real_t minimizer = op::make_sa_minimizer(f.target);
    set_settings(minimizer, {{"Raise on Failure", true}});
    const double value = minimizer.getp()->evaluate();
    const auto& sa = implementation_of<op::sa_functor_optimizer_h>(minimizer);
    EXPECT_EQ(sa.get_status(), 0);
    EXPECT_EQ(sa.get_message(), "minimum temperature reached");
    EXPECT_LE(sa.get_temperature(), 1e-8);
    EXPECT_LT(sa.get_iteration(), 1000u);
    EXPECT_LT(value, 1e-2);
    for (const parameter_t& p : f.x) EXPECT_NEAR(value_of(p), 1.0, 0.1);
}

TEST(sa_optimizer, a_default_run_with_its_polish_ends_at_the_minimum_with_success) {
    for (const std::size_t n : {2u, 5u}) {
        SCOPED_TRACE(n);
        rosenbrock_chain f(n);
        optimizer_t optimizer = op::make_sa_optimizer(f.stack);
        set_settings(optimizer, {{"Raise on Failure", true}});
        EXPECT_TRUE(optimizer.minimize());
        EXPECT_EQ(optimizer.get_status(), 0);
        EXPECT_EQ(optimizer.get_message(), "minimum temperature reached");
        EXPECT_LT(optimizer.get_cost(), 1e-20);
        for (const parameter_t& p : f.x) EXPECT_NEAR(value_of(p), 1.0, 1e-9);
    }
}

TEST(sa_optimizer, the_automatic_start_temperature) {
    // Feasible start of cost 24.2: ten times the cost. A cost below 0.1 gives 1.
    rosenbrock f;
    optimizer_t optimizer = make_sa(f.stack, {.max_iterations = 0, .final_polish_iterations = 0});
    optimizer.minimize();
    EXPECT_DOUBLE_EQ(implementation_of<test_sa>(optimizer).get_temperature(), 242.0);
    rosenbrock at_minimum(1.0, 1.0);
    optimizer_t cold = make_sa(at_minimum.stack, {.max_iterations = 0, .final_polish_iterations = 0});
    cold.minimize();
    EXPECT_EQ(implementation_of<test_sa>(cold).get_temperature(), 1.0);
    // An infeasible start has no cost to go by.
    rosenbrock g;
    optimizer_t infeasible = make_sa(g.stack, {.max_iterations = 0, .final_polish_iterations = 0});
    implementation_of<test_sa>(infeasible).attach(1, at_most(parameter_t::make_from_value(0.0), g.x));
    infeasible.minimize();
    EXPECT_EQ(implementation_of<test_sa>(infeasible).get_temperature(), 1000.0);
}

// 3 <= 1: no point is feasible, and no polish can lower the violation.
TEST(sa_optimizer, a_polish_that_stays_infeasible_is_ignored_with_a_note) {
    rosenbrock f;
    optimizer_t optimizer = make_sa(f.stack, {.max_iterations = 3, .steps_per_temperature = 5});
    implementation_of<test_sa>(optimizer).attach(
        1, at_most(parameter_t::make_from_value(3.0), parameter_t::make_from_value(1.0)));
    optimizer.minimize();
    EXPECT_EQ(optimizer.get_status(), 1);
    EXPECT_EQ(optimizer.get_message(),
              "maximum number of iterations reached; final polished solution is infeasible and ignored");
}

struct endless_case {
    std::string schedule;
    double cooling_factor, min_temperature;
    int steps;
    std::string message;
};

const std::string no_limit = "The annealing would never end: \"Maximum Iterations\" -1 sets no level limit, the ";
const std::string from_100 =
    " never takes the temperature from \"Initial Temperature\" 100 down to \"Minimum Temperature\" ";
const std::string no_cost = ", and no cost can fall below \"Fitness Tolerance\" 0";

// Settings of the default optimiser by name: no level limit and a start temperature of 100.
template <class Handle>
void set_endless_case(Handle& optimizer, const endless_case& c) {
    set_settings(optimizer, {{"Maximum Iterations", -1},
                             {"Initial Temperature", 100.0},
                             {"Schedule", c.schedule},
                             {"Cooling Factor", c.cooling_factor},
                             {"Minimum Temperature", c.min_temperature},
                             {"Steps per Temperature", c.steps}});
}

// Without a level limit the annealing ends only when the temperature falls to its minimum or the
// best cost below the fitness tolerance (a sum of squares is never below 0). Settings under which
// neither can happen are refused before the first level, naming them: cooling by 1 ran for ever.
TEST(sa_optimizer, settings_that_can_never_end_are_refused_before_the_first_level) {
    const endless_case cases[] = {
        {"exponential", 1.0, 1e-8, 20,
         no_limit + "\"exponential\" schedule with \"Cooling Factor\" 1" + from_100 + "1e-08" + no_cost},
        // Linear spreads its fall over the level limit; logarithmic stays above 100 / ln(2^64).
        {"linear", 0.95, 1e-8, 20, no_limit + "\"linear\" schedule" + from_100 + "1e-08" + no_cost},
        {"logarithmic", 0.95, 2.25, 20, no_limit + "\"logarithmic\" schedule" + from_100 + "2.25" + no_cost},
        // Products by 0.95 x 0.95 and larger factors stop above 0 among the subnormals.
        {"adaptive", 0.95, 0.0, 20,
         no_limit + "\"adaptive\" schedule with \"Cooling Factor\" 0.95" + from_100 + "0" + no_cost},
        {"adaptive", 1.0, 1e-8, 0,
         no_limit + "\"adaptive\" schedule with \"Cooling Factor\" 1" + from_100 +
             "1e-08, and with \"Steps per Temperature\" 0 no trial lowers the start cost 0 below \"Fitness "
             "Tolerance\" 0"},
    };
    for (const endless_case& c : cases) {
        SCOPED_TRACE(c.schedule);
        // From the minimum, whose cost is 0.
        rosenbrock f(1.0, 1.0);
        optimizer_t optimizer = op::make_sa_optimizer(f.stack);
        set_endless_case(optimizer, c);
        EXPECT_FALSE(optimizer.minimize());
        EXPECT_EQ(optimizer.get_status(), 2);
        EXPECT_EQ(optimizer.get_message(), c.message);
        EXPECT_EQ(optimizer.get_iteration(), 0u);
    }
    // A functor's value may be below any tolerance, but without trials the start stays the best.
    shifted_square f;
    real_t minimizer = op::make_sa_minimizer(f.target);
    set_endless_case(minimizer, {"exponential", 1.0, 1e-8, 0, ""});
    minimizer.getp()->evaluate_with({0.5});
    const auto& sa = implementation_of<op::sa_functor_optimizer_h>(minimizer);
    EXPECT_EQ(sa.get_status(), 2);
    EXPECT_EQ(sa.get_message(), no_limit + "\"exponential\" schedule with \"Cooling Factor\" 1" + from_100 +
                                    "1e-08, and with \"Steps per Temperature\" 0 no trial lowers the start cost "
                                    "7.25 below \"Fitness Tolerance\" 0");
    EXPECT_EQ(value_of(f.p), 3.0);
}

// Any end the settings leave open keeps the run as it was: with a cooling factor of 1, a fitness
// tolerance above the start cost, a start at the floor or a level limit; without a level limit,
// the default cooling.
TEST(sa_optimizer, settings_that_can_end_run_as_before) {
    struct row {
        int max_iterations;
        double initial_temperature, fitness_tolerance;
        std::int64_t status;
        const char* message;
        std::size_t iteration;
    };
    // The level counter ends at the level that stopped, or one past the limit.
    for (const row& r : {row{-1, 100.0, 100.0, 0, "fitness tolerance reached", 1},
                         row{-1, 1e-9, 0.0, 0, "minimum temperature reached", 1},
                         row{5, 100.0, 0.0, 1, "maximum number of iterations reached", 6}}) {
        rosenbrock f;
        optimizer_t optimizer = op::make_sa_optimizer(f.stack);
        set_settings(optimizer, {{"Maximum Iterations", r.max_iterations},
                                 {"Initial Temperature", r.initial_temperature},
                                 {"Fitness Tolerance", r.fitness_tolerance},
                                 {"Cooling Factor", 1.0},
                                 {"Final Polish Iterations", 0}});
        optimizer.minimize();
        EXPECT_EQ(optimizer.get_status(), r.status) << r.message;
        EXPECT_EQ(optimizer.get_message(), r.message);
        EXPECT_EQ(optimizer.get_iteration(), r.iteration) << r.message;
    }
    // The default cooling without a level limit reaches its floor within the default 1000 levels:
    // the same run, ending at the minimum.
    std::vector<outcome> outcomes;
    for (const int max_iterations : {-1, 1000}) {
        rosenbrock f;
        optimizer_t optimizer = op::make_sa_optimizer(f.stack);
        set_settings(optimizer, {{"Maximum Iterations", max_iterations}});
        outcomes.push_back(run_from(optimizer, f, -1.2, 1.0));
        EXPECT_EQ(optimizer.get_message(), "minimum temperature reached");
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    EXPECT_LT(outcomes[0].cost, 1e-20);
    EXPECT_NEAR(outcomes[0].x, 1.0, 1e-9);
    EXPECT_NEAR(outcomes[0].y, 1.0, 1e-9);
}

TEST(sa_optimizer, a_fitness_tolerance_above_the_start_cost_stops_after_one_level) {
    rosenbrock f;
    optimizer_t optimizer = make_sa(f.stack, {.fitness_tolerance = 100.0, .final_polish_iterations = 0});
    EXPECT_TRUE(optimizer.minimize());
    EXPECT_EQ(optimizer.get_status(), 0);
    EXPECT_EQ(optimizer.get_message(), "fitness tolerance reached");
    EXPECT_EQ(optimizer.get_iteration(), 1u);
}

TEST(sa_optimizer, finds_the_rastrigin_global_minimum_and_its_errors) {
    rastrigin f;
    optimizer_t optimizer = make_sa(f.stack, {.max_iterations = 300, .steps_per_temperature = 30});
    expect_global_minimum(optimizer, f);
    rastrigin g;
    optimizer_t defaults = op::make_sa_optimizer(g.stack);
    expect_global_minimum(defaults, g);
}

TEST(sa_optimizer, local_polish_reaches_the_rosenbrock_minimum) {
    rosenbrock f;
    optimizer_t optimizer =
        make_sa(f.stack, {.max_iterations = 20, .local_polish_iterations = 50, .final_polish_iterations = 0});
    optimizer.minimize();
    EXPECT_NEAR(value_of(f.x), 1.0, 1e-6);
    EXPECT_NEAR(value_of(f.y), 1.0, 1e-6);
    // The uncertainty pass at (1, 1): (J^T J)^-1 with J = [[-20, 10], [-1, 0]].
    EXPECT_NEAR(f.x.getp()->get_error(), 1.0, 1e-5);
    EXPECT_NEAR(f.y.getp()->get_error(), std::sqrt(4.01), 1e-5);
}

TEST(sa_functor_minimizer, its_value_is_the_minimum_of_its_target_and_its_errors_are_0) {
    shifted_square f;
    real_t minimizer(std::make_unique<test_sa_functor>(f.target, sa_settings{.max_iterations = 300}));
    EXPECT_NEAR(minimizer.getp()->evaluate_with({0.5}), 1.0, 1e-4);
    EXPECT_NEAR(value_of(f.p), 0.5, 1e-2);
    EXPECT_EQ(f.p.getp()->get_error(), 0.0);
}

// Without a refinement the final polish only tests the best point, so an infeasible one always
// leaves the note.
TEST(sa_functor_minimizer, an_infeasible_best_point_leaves_the_polish_note) {
    shifted_square f;
    real_t minimizer(std::make_unique<test_sa_functor>(f.target, sa_settings{.max_iterations = 5}));
    auto& sa = implementation_of<test_sa_functor>(minimizer);
    // p >= 20 against the limit 10 of p.
    sa.attach(1, at_most(parameter_t::make_from_value(20.0), f.p));
    minimizer.getp()->evaluate_with({0.5});
    EXPECT_EQ(sa.get_status(), 1);
    EXPECT_EQ(sa.get_message(),
              "maximum number of iterations reached; final polished solution is infeasible and ignored");
}

TEST(sa_optimizer, reports_show_the_best_point_and_a_cancel_ends_the_run) {
    rastrigin f;
    optimizer_t optimizer = make_sa(f.stack, {.max_iterations = 100, .report_interval = 1});
    expect_reports_and_cancel(optimizer, f);
}

TEST(sa_optimizer, a_clone_repeats_the_run_and_the_draws_of_its_source) {
    sa_t made;
    EXPECT_EQ(made.draw_uniform(0.0, 1.0), 0.13547700429678045);
    std::unique_ptr<sa_t> copy(made.clone());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(made.draw_uniform(-1.0, 3.0), copy->draw_uniform(-1.0, 3.0));

    rastrigin f;
    optimizer_t optimizer = make_sa(f.stack, {.max_iterations = 30, .final_polish_iterations = 0});
    optimizer_t clone(ulvane::core::deep_copy, optimizer);
    const outcome first = run_from(optimizer, f, 3.3, -2.8);
    EXPECT_EQ(run_from(clone, f, 3.3, -2.8), first);
    EXPECT_NE(run_from(optimizer, f, 3.3, -2.8), first);
}

TEST(sa_optimizer, parallel_model_evaluation_gives_the_single_thread_result) {
    expect_parallel_equals_serial(
        [](modelstack_t stack) { return make_sa(stack, {.max_iterations = 20, .local_polish_iterations = 3}); });
}

class sa_optimizer_records : public registered_test {};

TEST_F(sa_optimizer_records, a_round_trip_keeps_the_settings_and_reseeds_the_engine) {
    rosenbrock f;
    expect_round_trip_reseeds<sa_t>(op::make_sa_optimizer(f.stack));
}

// Settings an archive carries, within their bounds or not, that can never end the annealing are
// refused as set through the API; without a level limit the default cooling still ends at the
// minimum.
TEST_F(sa_optimizer_records, endless_settings_from_an_archive_are_refused) {
    namespace sz = ulvane::core::serialization;
    using archive_bytes::f64;
    using archive_bytes::u32;
    using archive_bytes::with_setting_value;
    rosenbrock f;
    const std::string bytes =
        archive_bytes::write([&](auto& ar) { sz::save_optimizer_t(ar, op::make_sa_optimizer(f.stack)); });
    const std::string unlimited =
        with_setting_value(bytes, "Maximum Iterations", u32(1000), u32(static_cast<std::uint32_t>(-1)));
    const auto loaded = [](const std::string& record) {
        optimizer_t back;
        archive_bytes::read(record, [&](auto& ar) { sz::load_optimizer_t(ar, back); });
        return back;
    };
    const std::string prefix = no_limit + "\"exponential\" schedule with \"Cooling Factor\" ";
    const struct {
        const char* setting;
        double from, to;
        std::string message_start;
    } cases[] = {
        {"Cooling Factor", 0.95, 1.0, prefix + "1 never takes the temperature from "},
        {"Cooling Factor", 0.95, 1.5, prefix + "1.5 never takes the temperature from "},
        {"Minimum Temperature", 1e-8, -1.0, prefix + "0.95 never takes the temperature from "},
    };
    for (const auto& c : cases) {
        optimizer_t back = loaded(with_setting_value(unlimited, c.setting, f64(c.from), f64(c.to)));
        EXPECT_FALSE(back.minimize());
        EXPECT_EQ(back.get_status(), 2);
        EXPECT_EQ(back.get_message().substr(0, c.message_start.size()), c.message_start) << back.get_message();
    }
    optimizer_t back = loaded(unlimited);
    EXPECT_TRUE(back.minimize()) << back.get_message();
    EXPECT_EQ(back.get_message(), "minimum temperature reached");
    EXPECT_LT(back.get_cost(), 1e-20);
}

}  // namespace
