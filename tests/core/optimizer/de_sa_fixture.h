#pragma once

// Problems and optimisers for the differential-evolution and simulated-annealing tests: the 2-D
// Rosenbrock and Rastrigin functions as sums of squared one-point residuals, and the optimisers
// built from chosen settings, with constraints a test attaches.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/optimizer/fit_fixture.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/optimizer/de_optimizer_h.h"
#include "ulvane/core/optimizer/sa_optimizer_h.h"

namespace de_sa_fixture {

using namespace fit_fixture;
namespace fn = ulvane::core::functor;
namespace en = ulvane::core::entities;
namespace op = ulvane::core::optimizer;

inline double value_of(const parameter_t& p) { return p.getp()->get_value(); }

inline setting_t int_value(int v) { return setting_t::make_bound_int("i", v, INT_MIN, INT_MAX, "", false); }
inline setting_t real_value(double v) { return setting_t::make_bound_double("r", v, -1e300, 1e300, "", false); }
inline setting_t text_value(const std::string& v) { return setting_t::make_from_strings("s", v, ""); }
inline setting_t bool_value(bool v) { return setting_t(std::make_unique<en::setting_h<setting_t, bool>>("b", v, "")); }

// The residuals 10 (y - x^2) and 1 - x as one-point models: 10 x^2 - 10 y at u = 10 against 0,
// and x at t = 1 against 1.
inline std::vector<model_t> rosenbrock_terms(const variable_t& u, const variable_t& t, const parameter_t& x,
                                             const parameter_t& y) {
    return {fitting_model(real_t(std::make_unique<fn::minus_functor_h<real_t, real_t, real_t>>(
                              times(times(identity(u), x), x), times(identity(u), y))),
                          make_data({10}, {0}, {1}, 1), plain_cost()),
            fitting_model(times(identity(t), x), make_data({1}, {1}, {1}, 1), plain_cost())};
}

// Cost (1 - x)^2 + 100 (y - x^2)^2, minimum 0 at (1, 1).
struct rosenbrock {
    explicit rosenbrock(double x0 = -1.2, double y0 = 1.0) : x(limited("x", x0, -2, 2)), y(limited("y", y0, -2, 2)) {}
    variable_t u{"u"}, t{"t"};
    parameter_t x, y;
    modelstack_t stack = make_stack(rosenbrock_terms(u, t, x, y));
};

// x0, ..., x{n-1}, each in [-2, 2] from -1.2. The names are appended to "x": g++ 12 at -O3 warns
// on `"x" + std::to_string(i)` here of a copy of over 2^63 bytes on a branch of the inlined string
// insert that cannot run; that expression alone in a two-line program warns the same, a false
// positive of GCC 12's -Wstringop-overflow, -Wrestrict and -Warray-bounds.
inline std::vector<parameter_t> chain_parameters(std::size_t n) {
    std::vector<parameter_t> x;
    for (std::size_t i = 0; i < n; ++i) x.push_back(limited(std::string("x").append(std::to_string(i)), -1.2, -2, 2));
    return x;
}

// The n-D chain: the residuals of every pair x_i, x_{i+1}, each x in [-2, 2] from -1.2; minimum 0
// at x = 1.
struct rosenbrock_chain {
    explicit rosenbrock_chain(std::size_t n) : x(chain_parameters(n)) {
        std::vector<model_t> models;
        for (std::size_t i = 0; i + 1 < n; ++i)
            for (model_t& m : rosenbrock_terms(u, t, x[i], x[i + 1])) models.push_back(m);
        stack = make_stack(models);
    }
    variable_t u{"u"}, t{"t"};
    std::vector<parameter_t> x;
    modelstack_t stack;
};

// The same cost as one functor: the sum over i < n - 1 of 100 (x_{i+1} - x_i^2)^2 + (1 - x_i)^2,
// each x in [-2, 2] from -1.2.
struct rosenbrock_sum {
    explicit rosenbrock_sum(std::size_t n) : x(chain_parameters(n)) {
        const auto product = [](real_t a, real_t b) {
            return real_t(std::make_unique<fn::multiply_functor_h<real_t, real_t, real_t>>(std::move(a), std::move(b)));
        };
        const auto minus = [](parameter_t a, real_t b) {
            return real_t(
                std::make_unique<fn::minus_functor_h<real_t, parameter_t, real_t>>(std::move(a), std::move(b)));
        };
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const real_t xi(std::make_unique<fn::parameter_functor_h<real_t>>(x[i]));
            const real_t valley = minus(x[i + 1], times(xi, x[i]));
            const real_t slope = minus(parameter_t::make_from_value(1.0), xi);
            const real_t term =
                plus(times(product(valley, valley), parameter_t::make_from_value(100.0)), product(slope, slope));
            target = i == 0 ? term : plus(target, term);
        }
    }
    std::vector<parameter_t> x;
    real_t target;
};

// Per coordinate, q^2 + 10 - 10 cos(2 pi q) = q^2 + 20 sin^2(pi q): one-point models u r(q) at
// u = 1 against 0 with the error 1, for the residuals r = q and sqrt(20) sin(pi q). Minimum 0 at
// the origin, local minima near every integer point.
struct rastrigin {
    explicit rastrigin(double x0 = 3.3, double y0 = -2.8)
        : x(limited("x", x0, -5.12, 5.12)), y(limited("y", y0, -5.12, 5.12)) {}
    variable_t u{"u"};
    parameter_t x, y;
    model_t residual(real_t r) {
        return fitting_model(
            real_t(std::make_unique<fn::multiply_functor_h<real_t, real_t, real_t>>(identity(u), std::move(r))),
            make_data({1}, {0}, {1}, 1), plain_cost());
    }
    static real_t of(const parameter_t& q) { return real_t(std::make_unique<fn::parameter_functor_h<real_t>>(q)); }
    static real_t wave(const parameter_t& q) {
        const real_t sine(std::make_unique<fn::sin_functor_h<real_t, real_t>>(
            times(of(q), parameter_t::make_from_value(std::numbers::pi))));
        return times(sine, parameter_t::make_from_value(std::sqrt(20.0)));
    }
    modelstack_t stack = make_stack({residual(of(x)), residual(wave(x)), residual(of(y)), residual(wave(y))});
};

// The standard errors sqrt(diag((J^T J)^-1)) of the Rastrigin residuals at (x, y), from their
// Jacobian written out: rows q_x, sqrt(20) sin(pi q_x), q_y, sqrt(20) sin(pi q_y).
inline std::array<double, 2> rastrigin_errors(double x, double y) {
    const double k = std::sqrt(20.0) * std::numbers::pi;
    const double J[4][2] = {
        {1, 0}, {k * std::cos(std::numbers::pi * x), 0}, {0, 1}, {0, k * std::cos(std::numbers::pi * y)}};
    double JTJ[2][2] = {};
    for (const auto& row : J)
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) JTJ[a][b] += row[a] * row[b];
    const double det = JTJ[0][0] * JTJ[1][1] - JTJ[0][1] * JTJ[1][0];
    return {std::sqrt(JTJ[1][1] / det), std::sqrt(JTJ[0][0] / det)};
}

// A run that ends at the Rastrigin global minimum, the origin, with the uncertainty pass's errors
// there.
inline void expect_global_minimum(optimizer_t& optimizer, const rastrigin& f) {
    optimizer.minimize();
    EXPECT_LT(optimizer.get_status(), 2) << optimizer.get_message();
    EXPECT_NEAR(value_of(f.x), 0.0, 1e-6);
    EXPECT_NEAR(value_of(f.y), 0.0, 1e-6);
    EXPECT_LT(optimizer.get_cost(), 1e-10);
    const std::array<double, 2> errors = rastrigin_errors(value_of(f.x), value_of(f.y));
    EXPECT_NEAR(errors[0], 1.0 / std::sqrt(1.0 + 20.0 * std::numbers::pi * std::numbers::pi), 1e-9);
    EXPECT_NEAR(f.x.getp()->get_error(), errors[0], 1e-6 * errors[0]) << value_of(f.x);
    EXPECT_NEAR(f.y.getp()->get_error(), errors[1], 1e-6 * errors[1]) << value_of(f.y);
}

// Each report (every round) shows the best point in the parameters with its cost; a cancel from
// the third ends the run before the fourth round, without the polish.
inline void expect_reports_and_cancel(optimizer_t& optimizer, rastrigin& f) {
    int reports = 0;
    const auto connection = optimizer.bind(op::iteration_event, [&] {
        EXPECT_EQ(f.stack.evaluate_cost(false, true), optimizer.get_cost());
        EXPECT_EQ(optimizer.get_iteration(), static_cast<std::size_t>(reports + 1));
        if (++reports == 3) optimizer.cancel();
    });
    EXPECT_TRUE(optimizer.minimize());
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(optimizer.get_status(), 0);
    EXPECT_EQ(optimizer.get_message(), "optimizer was interrupted by user");
    EXPECT_EQ(optimizer.get_iteration(), 4u);
}

struct de_settings {
    int max_iterations = 300, max_evaluations = 1000000, report_interval = 0;
    bool raise = false;
    int population_factor = 10;
    std::string strategy = "best1bin", initialization = "lhs";
    double tolerance = 1e-8, absolute_tolerance = 1e-12, mutation_min = 0.5, mutation_max = 1.0, crossover = 0.7;
    int refine_iterations = 0, polish_iterations = 100;
};

// The fourteen settings of the constructor, in its order.
inline std::array<setting_t, 14> arguments(const de_settings& s) {
    return {int_value(s.max_iterations),      int_value(s.max_evaluations),
            int_value(s.report_interval),     bool_value(s.raise),
            int_value(s.population_factor),   text_value(s.strategy),
            text_value(s.initialization),     real_value(s.tolerance),
            real_value(s.absolute_tolerance), real_value(s.mutation_min),
            real_value(s.mutation_max),       real_value(s.crossover),
            int_value(s.refine_iterations),   int_value(s.polish_iterations)};
}

struct sa_settings {
    int max_iterations = 200, report_interval = 0;
    bool raise = false;
    double initial_temperature = 0.0, min_temperature = 1e-8, cooling_factor = 0.95;
    std::string schedule = "exponential";
    int steps_per_temperature = 20;
    double fitness_tolerance = -1.0, step_size = 0.1;
    bool adaptive_step = false;
    int local_polish_iterations = 0, final_polish_iterations = 100;
};

inline std::array<setting_t, 14> arguments(const sa_settings& s) {
    return {int_value(s.max_iterations),
            int_value(0),
            int_value(s.report_interval),
            bool_value(s.raise),
            real_value(s.initial_temperature),
            real_value(s.min_temperature),
            real_value(s.cooling_factor),
            text_value(s.schedule),
            int_value(s.steps_per_temperature),
            real_value(s.fitness_tolerance),
            real_value(s.step_size),
            bool_value(s.adaptive_step),
            int_value(s.local_polish_iterations),
            int_value(s.final_polish_iterations)};
}

// An optimiser built from test settings, with constraints a test attaches.
template <class H, class S>
class configured : public H {
public:
    configured(typename H::target_type target, const S& s)
        : configured(std::move(target), arguments(s), std::make_index_sequence<14>{}) {}
    void attach(std::uint64_t key, constraint_t constraint) {
        this->constraint_map().insert_or_assign(key, constraint);
    }

private:
    template <std::size_t... I>
    configured(typename H::target_type target, std::array<setting_t, 14> a, std::index_sequence<I...>)
        : H(std::move(target), std::move(a[I])...) {}
};

using de_t = op::de_model_optimizer_h;
using sa_t = op::sa_model_optimizer_h;
using test_de = configured<de_t, de_settings>;
using test_de_functor = configured<op::de_functor_optimizer_h, de_settings>;
using test_sa = configured<sa_t, sa_settings>;
using test_sa_functor = configured<op::sa_functor_optimizer_h, sa_settings>;

inline optimizer_t make_de(modelstack_t target, const de_settings& s = {}) {
    return optimizer_t(std::make_unique<test_de>(std::move(target), s));
}

inline optimizer_t make_sa(modelstack_t target, const sa_settings& s = {}) {
    return optimizer_t(std::make_unique<test_sa>(std::move(target), s));
}

// The parameters' values after a run from a start point, the cost, message and evaluations.
struct outcome {
    double x, y, cost;
    std::string message;
    std::size_t evaluations;
    bool operator==(const outcome&) const = default;
};

template <class Problem>
outcome run_from(optimizer_t& optimizer, Problem& f, double x0, double y0) {
    f.x.getp()->set_value(x0, false, true);
    f.y.getp()->set_value(y0, false, true);
    optimizer.minimize();
    return {value_of(f.x), value_of(f.y), optimizer.get_cost(), optimizer.get_message(),
            optimizer.get_num_evaluations()};
}

// A line x a + b over 64 points whose functor evaluates on `threads` threads.
struct line_of_64 {
    explicit line_of_64(int threads) {
        for (int i = 0; i < 64; ++i) xs.push_back(0.1 * i), ys.push_back(std::sin(0.1 * i));
        dynamic_cast<fn::abc_functor_h<real_t>&>(*f.getp()).set_num_threads(threads);
    }
    variable_t u{"u"};
    parameter_t x = limited("x", 0.5, -5, 5), y = limited("y", 0.0, -5, 5);
    std::vector<double> xs, ys;
    real_t f = line(u, x, y);
    modelstack_t stack() {
        return make_stack({fitting_model(f, make_data(xs, ys, std::vector<double>(64, 0.1), 1), plain_cost())});
    }
};

// The same fit with a parallel and a serial model evaluation.
template <class Make>
void expect_parallel_equals_serial(Make&& make) {
    std::vector<outcome> outcomes;
    for (int threads : {4, 1}) {
        line_of_64 fit(threads);
        optimizer_t optimizer = make(fit.stack());
        outcomes.push_back(run_from(optimizer, fit, 0.5, 0.0));
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
}

inline std::vector<ulvane::core::setting_value_t> setting_values(optimizer_t& optimizer) {
    std::vector<ulvane::core::setting_value_t> values;
    optimizer.getp()->visit_settings([&](setting_t& s) { values.push_back(s.getp()->get_value()); }, 0);
    return values;
}

// A save and load keeps the sixteen settings and the record, and reseeds the engine (H's).
template <class H>
void expect_round_trip_reseeds(optimizer_t optimizer) {
    namespace sz = ulvane::core::serialization;
    const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_optimizer_t(ar, optimizer); });
    optimizer_t back;
    archive_bytes::read(bytes, [&](auto& ar) { sz::load_optimizer_t(ar, back); });
    EXPECT_EQ(setting_values(back), setting_values(optimizer));
    EXPECT_EQ(setting_values(back).size(), 2u + 4u + 10u);
    EXPECT_EQ(dynamic_cast<H&>(*optimizer.getp()).get_random(), op::random_engine_t());
    EXPECT_NE(dynamic_cast<H&>(*back.getp()).get_random(), op::random_engine_t());
    EXPECT_EQ(archive_bytes::write([&](auto& ar) { sz::save_optimizer_t(ar, back); }), bytes);
}

// (p - x)^2 + 1 over p in [-10, 10]: at the point x its minimum 1 lies at p = x.
struct shifted_square {
    variable_t x{"x"};
    parameter_t p = limited("p", 3.0, -10.0, 10.0);
    real_t difference = real_t(std::make_unique<fn::minus_functor_h<real_t, parameter_t, real_t>>(p, identity(x)));
    real_t target =
        plus(real_t(std::make_unique<fn::multiply_functor_h<real_t, real_t, real_t>>(difference, difference)),
             parameter_t::make_from_value(1.0));
};

// Writes the named settings of an optimiser or minimiser, silently.
template <class Handle>
void set_settings(Handle& handle, const std::vector<std::pair<std::string, ulvane::core::setting_value_t>>& values) {
    handle.getp()->visit_settings(
        [&](setting_t& s) {
            for (const auto& [name, value] : values)
                if (s.getp()->get_name() == name) s.getp()->set_value(value, true);
        },
        0);
}

template <class H, class Handle>
H& implementation_of(Handle& optimizer) {
    return dynamic_cast<H&>(*optimizer.getp());
}

// a <= b between two parameters.
inline constraint_t at_most(const parameter_t& a, const parameter_t& b) {
    return constraint_t::make_from_handler(std::make_unique<en::bool_less_equal_operator_h<constraint_t>>(a, b));
}

}  // namespace de_sa_fixture
