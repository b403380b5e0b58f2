#pragma once

// Problems and optimisers for the differential-evolution and simulated-annealing tests: the 2-D
// Rosenbrock and Rastrigin functions as sums of squared one-point residuals, and the optimisers
// built from chosen settings, with constraints a test attaches.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/optimizer/fit_fixture.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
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

// Residuals 10 (y - x^2) and 1 - x: cost (1 - x)^2 + 100 (y - x^2)^2, minimum 0 at (1, 1).
struct rosenbrock {
    explicit rosenbrock(double x0 = -1.2, double y0 = 1.0) : x(limited("x", x0, -2, 2)), y(limited("y", y0, -2, 2)) {}
    variable_t u{"u"}, t{"t"};
    parameter_t x, y;
    modelstack_t stack = make_stack({fitting_model(real_t(std::make_unique<fn::minus_functor_h<real_t, real_t, real_t>>(
                                                       times(times(identity(u), x), x), times(identity(u), y))),
                                                   make_data({10}, {0}, {1}, 1), plain_cost()),
                                     fitting_model(times(identity(t), x), make_data({1}, {1}, {1}, 1), plain_cost())});
};

// Per coordinate, x^2 + 10 - 10 cos(2 pi x) = x^2 + 20 sin^2(pi x): residual x at t = 1 and
// sin(pi x) at u = pi with the error 1 / sqrt(20). Minimum 0 at the origin, local minima near
// every integer point.
struct rastrigin {
    explicit rastrigin(double x0 = 3.3, double y0 = -2.8)
        : x(limited("x", x0, -5.12, 5.12)), y(limited("y", y0, -5.12, 5.12)) {}
    variable_t u{"u"}, t{"t"};
    parameter_t x, y;
    model_t square(const parameter_t& p) {
        return fitting_model(times(identity(t), p), make_data({1}, {0}, {1}, 1), plain_cost());
    }
    model_t wave(const parameter_t& p) {
        return fitting_model(real_t(std::make_unique<fn::sin_functor_h<real_t, real_t>>(times(identity(u), p))),
                             make_data({std::numbers::pi}, {0}, {1 / std::sqrt(20.0)}, 1), plain_cost());
    }
    modelstack_t stack = make_stack({square(x), wave(x), square(y), wave(y)});
};

struct de_settings {
    int max_iterations = 300, max_evaluations = 1000000, report_interval = 0;
    bool raise = false;
    int population_factor = 10;
    std::string strategy = "best1bin", initialization = "lhs";
    double tolerance = 1e-8, absolute_tolerance = 1e-12, mutation_min = 0.5, mutation_max = 1.0, crossover = 0.7;
    int refine_iterations = 0, polish_iterations = 100;
};

using de_t = op::de_model_optimizer_h;

template <class H>
class de_with_settings : public H {
public:
    de_with_settings(typename H::target_type target, const de_settings& s)
        : H(std::move(target), int_value(s.max_iterations), int_value(s.max_evaluations), int_value(s.report_interval),
            bool_value(s.raise), int_value(s.population_factor), text_value(s.strategy), text_value(s.initialization),
            real_value(s.tolerance), real_value(s.absolute_tolerance), real_value(s.mutation_min),
            real_value(s.mutation_max), real_value(s.crossover), int_value(s.refine_iterations),
            int_value(s.polish_iterations)) {}
    void attach(std::uint64_t key, constraint_t constraint) {
        this->constraint_map().insert_or_assign(key, constraint);
    }
};

using test_de = de_with_settings<de_t>;
using test_de_functor = de_with_settings<op::de_functor_optimizer_h>;

inline optimizer_t make_de(modelstack_t target, const de_settings& s = {}) {
    return optimizer_t(std::make_unique<test_de>(std::move(target), s));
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

using sa_t = op::sa_model_optimizer_h;

template <class H>
class sa_with_settings : public H {
public:
    sa_with_settings(typename H::target_type target, const sa_settings& s)
        : H(std::move(target), int_value(s.max_iterations), int_value(0), int_value(s.report_interval),
            bool_value(s.raise), real_value(s.initial_temperature), real_value(s.min_temperature),
            real_value(s.cooling_factor), text_value(s.schedule), int_value(s.steps_per_temperature),
            real_value(s.fitness_tolerance), real_value(s.step_size), bool_value(s.adaptive_step),
            int_value(s.local_polish_iterations), int_value(s.final_polish_iterations)) {}
    void attach(std::uint64_t key, constraint_t constraint) {
        this->constraint_map().insert_or_assign(key, constraint);
    }
};

using test_sa = sa_with_settings<sa_t>;
using test_sa_functor = sa_with_settings<op::sa_functor_optimizer_h>;

inline optimizer_t make_sa(modelstack_t target, const sa_settings& s = {}) {
    return optimizer_t(std::make_unique<test_sa>(std::move(target), s));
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

template <class H, class Handle>
H& implementation_of(Handle& optimizer) {
    return dynamic_cast<H&>(*optimizer.getp());
}

// a <= b between two parameters.
inline constraint_t at_most(const parameter_t& a, const parameter_t& b) {
    return constraint_t::make_from_handler(std::make_unique<en::bool_less_equal_operator_h<constraint_t>>(a, b));
}

}  // namespace de_sa_fixture
