/*
 * Minimises a model stack or a functor by simulated annealing. initialize sizes the work arrays,
 * rates the start point and picks the start temperature; run then calls anneal, polishes the best
 * point, writes it back with its errors and sets the outcome. Three points are kept apart: the
 * trial, the current one the walk stands on, and the best seen. Costs are read from the live
 * parameters, so a point is written to them before it is rated. Least-squares polishing and
 * uncertainties exist for the model variant only.
 */
#include "ulvane/core/optimizer/sa_optimizer_h.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/number_text.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/optimizer/de_sa_least_squares.h"
#include "ulvane/core/optimizer/parameter_vectors.h"
#include "ulvane/core/optimizer/temperature_schedule.h"

namespace ulvane::core::optimizer {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// One row of the table that anneal's return value indexes: the status and the message of an
// ending.
struct stop_text {
    std::uint64_t status;
    const char* text;
};

// By stop code 0 to 5. The temperature at its floor is the normal end of the schedule the run
// was asked to follow, so it succeeds; its text says what ended it, not that it converged.
constexpr stop_text stop_outcomes[] = {
    {1, "maximum number of function calls reached"},
    {1, "maximum number of iterations reached"},
    {0, "minimum temperature reached"},
    {0, "fitness tolerance reached"},
    {0, "user stop requested"},
    {2, "got infinite cost"},
};

// Plain assignment of an array_t shares its elements; this gives the result its own, so a later
// write to one point cannot change another.
array_t<double> copy_of(const array_t<double>& a) {
    array_t<double> result(a.size());
    result.copy(a);
    return result;
}

}  // namespace

template <class T, class Base>
sa_optimizer_h<T, Base>::sa_optimizer_h() = default;

template <class T, class Base>
sa_optimizer_h<T, Base>::sa_optimizer_h(target_type target, setting_t max_iterations, setting_t max_evaluations,
                                        setting_t report_interval, setting_t raise_on_failure,
                                        setting_t initial_temperature, setting_t min_temperature,
                                        setting_t cooling_factor, setting_t schedule, setting_t steps_per_temperature,
                                        setting_t fitness_tolerance, setting_t step_size, setting_t adaptive_step,
                                        setting_t local_polish_iterations, setting_t final_polish_iterations)
    : base_type(std::move(target), std::move(max_iterations), std::move(max_evaluations), std::move(report_interval),
                std::move(raise_on_failure)),
      m_initial_temperature(std::move(initial_temperature)),
      m_min_temperature(std::move(min_temperature)),
      m_cooling_factor(std::move(cooling_factor)),
      m_schedule(std::move(schedule)),
      m_steps_per_temperature(std::move(steps_per_temperature)),
      m_fitness_tolerance(std::move(fitness_tolerance)),
      m_step_size(std::move(step_size)),
      m_adaptive_step(std::move(adaptive_step)),
      m_local_polish_iterations(std::move(local_polish_iterations)),
      m_final_polish_iterations(std::move(final_polish_iterations)) {}

// The engine state is copied too, so the original and the copy draw the same random sequence from
// here on.
template <class T, class Base>
sa_optimizer_h<T, Base>::sa_optimizer_h(const sa_optimizer_h& other)
    : base_type(other), m_random(other.m_random), m_has_constraints(other.m_has_constraints) {
    core::copy_members(*this, other);
}

template <class T, class Base>
sa_optimizer_h<T, Base>::~sa_optimizer_h() = default;

template <class T, class Base>
void sa_optimizer_h<T, Base>::load(serialization::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    // The engine is seeded afresh, so a loaded optimiser does not repeat the random sequence of
    // the saved one.
    m_random.seed(std::random_device{}());
}

template <class T, class Base>
double sa_optimizer_h<T, Base>::draw_uniform(double a, double b) {
    return uniform_real(m_random, a, b);
}

// Adds the current m_temperature to the arguments and returns the result without storing it;
// anneal does the assignment.
template <class T, class Base>
double sa_optimizer_h<T, Base>::next_temperature(const std::string& schedule, double T0, double b, std::uint64_t k,
                                                 std::uint64_t kmax, double Tmin, std::uint64_t accepted,
                                                 std::uint64_t rejected) const {
    return optimizer::next_temperature(schedule, T0, b, k, kmax, Tmin, accepted, rejected, m_temperature);
}

// Prepares the run state and returns false, with a failed outcome, when the settings describe a
// run that could not end. The base must succeed first, since the fit parameters are used right
// after it.
template <class T, class Base>
bool sa_optimizer_h<T, Base>::initialize() {
    if (!Base::initialize()) return false;
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    const std::size_t n = parameters.size();
    for (array_t<double>* a :
         {&m_current_point, &m_best_point, &m_trial_point, &m_lower_limits, &m_upper_limits, &m_parameter_errors})
        *a = array_t<double>(n);
    // The errors start at zero; a functor run has no step that computes them, so these zeros are
    // what it writes back.
    if (n > 0) m_parameter_errors.fill(0.0);
    get_parameter_values(parameters, m_current_point);
    get_parameter_limits(parameters, m_lower_limits, m_upper_limits);
    m_best_point = copy_of(m_current_point);
    m_has_constraints = !this->get_constraints().empty();
    // An infeasible start is not evaluated: it gets the fixed infeasible cost and is ranked by its
    // violation instead.
    if (m_has_constraints && !this->check_constraints()) {
        m_current_feasible = false;
        m_current_cost = m_infeasible_cost;
        m_current_violation = this->sum_constraint_violations();
    } else {
        m_current_feasible = true;
        m_current_cost = this->evaluate_cost(false, true);
        m_current_violation = 0.0;
    }
    m_best_feasible = m_current_feasible;
    m_best_violation = m_current_violation;
    m_best_cost = m_current_cost;
    m_temperature = m_initial_temperature.get_double_value();
    if (m_temperature <= 0.0) {
        // A start cost of 50 gives temperature 500, and one of 0.02 gives 1, the lower bound. An
        // infinite or NaN result is replaced by 1000 on the next line.
        m_temperature = std::max(10.0 * std::abs(m_current_cost), 1.0);
        if (!std::isfinite(m_temperature)) m_temperature = 1000.0;
    }
    // Must come last, because the check reads the start temperature and the best cost and
    // feasibility set above.
    const std::string endless = endless_run_reason();
    if (!endless.empty()) this->set_outcome(status_failed, endless);
    return endless.empty();
}

// Returns an explanation when none of the level limit, the temperature floor and the fitness
// tolerance can stop the run, and an empty string otherwise. User cancellation is not considered.
template <class T, class Base>
std::string sa_optimizer_h<T, Base>::endless_run_reason() const {
    // A negative level limit reads as a count no run reaches.
    if (this->m_max_iterations.get_int_value() >= 0) return {};
    const double Tmin = m_min_temperature.get_double_value();
    const double b = m_cooling_factor.get_double_value();
    const std::string schedule = m_schedule.get_string_value();
    const int steps = m_steps_per_temperature.get_int_value();
    const double fitness = m_fitness_tolerance.get_double_value();
    const std::uint64_t kmax = this->read_count_setting(this->m_max_iterations);
    if (!temperature_stays_above(schedule, m_temperature, b, Tmin, kmax, steps > 0)) return {};
    // Without trials the start point stays the best; a model stack's cost is a sum of squares.
    double lowest_cost = model_variant ? 0.0 : -infinity;
    // With no trials only the start cost counts. An infeasible start cannot meet the tolerance, as
    // anneal asks for a feasible best, so infinity stands in for its cost.
    if (steps <= 0) lowest_cost = m_best_feasible ? m_best_cost : infinity;
    // Strict like the test in anneal: a tolerance of 0 against a lowest cost of 0 cannot end the
    // run.
    if (fitness > lowest_cost) return {};
    const auto named = &Base::setting_text;
    // The cooling factor is named in the message only for schedules other than these two.
    const bool uses_cooling = schedule != "linear" && schedule != "logarithmic";
    const double T0 = m_initial_temperature.get_double_value();
    std::string reason = "The annealing would never end: " +
                         named(this->m_max_iterations, std::to_string(this->m_max_iterations.get_int_value())) +
                         " sets no level limit, the \"" + schedule + "\" schedule";
    if (uses_cooling) reason += " with " + named(m_cooling_factor, shortest_text(b));
    reason += " never takes the temperature from " +
              (T0 > 0.0 ? named(m_initial_temperature, shortest_text(T0)) : shortest_text(m_temperature)) +
              " down to " + named(m_min_temperature, shortest_text(Tmin)) + ", and ";
    if (steps <= 0)
        return reason + "with " + named(m_steps_per_temperature, std::to_string(steps)) +
               " no trial lowers the start cost " + shortest_text(m_best_cost) + " below " +
               named(m_fitness_tolerance, shortest_text(fitness));
    return reason + "no cost can fall below " + named(m_fitness_tolerance, shortest_text(fitness));
}

// Moves each coordinate of the current point by a uniform step of at most scale times its range,
// then clips it. One number is drawn per parameter.
template <class T, class Base>
void sa_optimizer_h<T, Base>::make_trial_point(double scale) {
    for (std::size_t j = 0; j < m_current_point.size(); ++j) {
        const double u = draw_uniform(0.0, 1.0);
        const double lo = m_lower_limits[j], hi = m_upper_limits[j];
        // With limits 0 and 10, scale 0.1 and a current value of 9.5, u = 0.95 adds 0.9 and gives
        // 10.4, which is clipped to 10.
        double v = m_current_point[j] + (2.0 * u - 1.0) * scale * (hi - lo);
        if (hi <= v) v = hi;
        // Written as a negation so that a NaN, which fails the test above, ends at the lower
        // limit.
        if (!(v > lo)) v = lo;
        m_trial_point.at(j) = v;
    }
}

// Decides whether the walk moves to the trial. Going from infeasible to feasible always succeeds,
// and two points of the same kind are compared by cost or by violation. A random number is drawn
// only when the answer is not already certain, so the outcomes affect the sequence.
template <class T, class Base>
bool sa_optimizer_h<T, Base>::accepts(bool feasible, double cost, double violation) {
    if (feasible && !m_current_feasible) return true;
    // The factor 0.01 makes leaving the feasible region hard: at temperature 1 a violation of 0.01
    // passes with probability exp(-1), about 0.37.
    if (!feasible && m_current_feasible) return std::exp(-violation / (0.01 * m_temperature)) > draw_uniform(0.0, 1.0);
    const double delta = feasible ? cost - m_current_cost : violation - m_current_violation;
    // At temperature 1 a trial worse by 2 is accepted with probability exp(-2), about 0.14.
    return delta <= 0.0 || std::exp(-delta / m_temperature) > draw_uniform(0.0, 1.0);
}

// Polishes x in place: the array is const only as a handle, and callers read the polished point
// from it afterwards. For a functor it does nothing and x keeps its values.
template <class T, class Base>
void sa_optimizer_h<T, Base>::refine(const array_t<double>& x, const array_t<double>& errors, int iterations,
                                     std::size_t least_evaluations) {
    if constexpr (model_variant) {
        const std::size_t n = x.size();
        const auto count = static_cast<std::size_t>(iterations);
        // The evaluation limit is the larger of the given least number and iterations times
        // parameters: 100 iterations on 60 parameters allow 6000 where the least is 5000.
        mpfit_polish(*this, n, x.data(), m_lower_limits.data(), m_upper_limits.data(), errors.data(), count,
                     std::max(least_evaluations, count * n), 1e-10, 1e-10, 1e-10);
    }
}

// Tries to replace the just accepted current point by its polished form, working on a copy so that
// the point survives a failed attempt.
template <class T, class Base>
void sa_optimizer_h<T, Base>::polish_current(int iterations) {
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    const array_t<double> x = copy_of(m_current_point);
    refine(x, array_t<double>::make_filled(x.size(), 0.0), iterations, 500);
    set_parameter_values(parameters, x, true);
    if (m_has_constraints && !this->check_constraints()) {
        // An infeasible result is dropped and the parameters go back to the current point.
        set_parameter_values(parameters, m_current_point, true);
        return;
    }
    const double cost = this->evaluate_cost(false, true);
    // The parameters still hold the dropped point here; anneal writes the current point back after
    // this call.
    if (std::isinf(cost)) return;
    m_current_point = x;
    m_current_cost = cost;
    m_current_feasible = true;
    m_current_violation = 0.0;
}

template <class T, class Base>
void sa_optimizer_h<T, Base>::update_best() {
    // Feasibility ranks before cost. A feasible best yields only to a cheaper feasible point; an
    // infeasible best yields to any feasible point or to a smaller violation.
    const bool better = m_best_feasible ? m_current_feasible && m_current_cost < m_best_cost
                                        : m_current_feasible || m_current_violation < m_best_violation;
    if (!better) return;
    m_best_point = copy_of(m_current_point);
    m_best_cost = m_current_cost;
    m_best_feasible = m_current_feasible;
    m_best_violation = m_current_violation;
}

// Walks through the temperature levels and returns the index of the ending in stop_outcomes. The
// parameters are written silently throughout, so trial moves raise no value-changed events.
template <class T, class Base>
int sa_optimizer_h<T, Base>::anneal() {
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    const std::size_t kmax = this->read_count_setting(this->m_max_iterations);
    const std::size_t interval = this->read_count_setting(this->m_report_interval);
    const double Tmin = m_min_temperature.get_double_value();
    const double fitness = m_fitness_tolerance.get_double_value();
    const double b = m_cooling_factor.get_double_value();
    const std::string schedule = m_schedule.get_string_value();
    const int steps = m_steps_per_temperature.get_int_value();
    const int polish = m_local_polish_iterations.get_int_value();
    const double T0 = m_temperature;
    std::uint64_t accepted = 0, rejected = 0;
    // A reference, so the loop counter is the published iteration number and can be read while the
    // run goes on.
    std::uint64_t& k = this->m_iteration;
    for (k = 1; k <= kmax; ++k) {
        // Checked before the level starts, so a start temperature at or below the floor ends the
        // run without trials.
        if (!(m_temperature > Tmin)) break;
        if (this->is_cancelled()) return 4;
        const double t = 1.0 - (m_temperature - Tmin) / (T0 - Tmin + 1e-15);
        // The chance of a local polish: 0.1 at the start temperature, 0.3 halfway down and close
        // to 0.5 near the floor.
        const double p = 0.4 * t + 0.1;
        for (int step = 0; step < steps; ++step) {
            if (this->is_cancelled()) return 4;
            make_trial_point(m_adaptive_step.get_bool_value() ? m_adapted_step : m_step_size.get_double_value());
            set_parameter_values(parameters, m_trial_point, true);
            const bool feasible = !m_has_constraints || this->check_constraints();
            double cost = m_infeasible_cost, violation = 0.0;
            if (feasible) {
                cost = this->evaluate_cost(false, true);
                // An infinite cost counts neither as accepted nor as rejected. The parameters may
                // keep the trial values, because the next trial starts from m_current_point and
                // overwrites them all.
                if (std::isinf(cost)) continue;
            } else {
                violation = this->sum_constraint_violations();
            }
            if (accepts(feasible, cost, violation)) {
                m_current_point = copy_of(m_trial_point);
                m_current_cost = cost;
                m_current_feasible = feasible;
                m_current_violation = violation;
                ++accepted;
                // The number is drawn last, so with polishing switched off this line does not
                // advance the engine.
                if (!this->is_cancelled() && polish != 0 && feasible && p > draw_uniform(0.0, 1.0))
                    polish_current(polish);
                // Comes after the polish, so the best point records the polished values.
                update_best();
            } else {
                ++rejected;
            }
            // Puts the parameters back on the current point, whether the trial was rejected or a
            // polish has moved it.
            set_parameter_values(parameters, m_current_point, true);
        }
        // Testing for zero first keeps the remainder from dividing by zero.
        if (interval != 0 && k % interval == 0) report_iteration(k, m_best_cost);
        if (m_best_feasible && fitness > m_best_cost) return 3;
        m_temperature = next_temperature(schedule, T0, b, k, kmax, Tmin, accepted, rejected);
        // Uses the t of the level just finished: a step size of 0.1 at t = 0.5 becomes 0.1 * 0.55
        // = 0.055, and near the floor about a tenth of it remains.
        if (m_adaptive_step.get_bool_value()) m_adapted_step = m_step_size.get_double_value() * (1.0 - 0.9 * t);
        // The adaptive schedule sees the counts of one level only; for the others they add up over
        // the whole run.
        if (schedule == "adaptive") accepted = rejected = 0;
    }
    // The last cooling may reach the floor just as the level limit is used up; the floor then
    // takes precedence.
    return Tmin >= m_temperature ? 2 : 1;
}

template <class T, class Base>
void sa_optimizer_h<T, Base>::report_iteration(std::size_t iteration, double cost) {
    this->m_iteration = iteration;
    this->m_cost = cost;
    // Evaluated at the best point before the results are stored and the event is sent, so
    // listeners find the state of the best point and not of the last trial.
    this->evaluate_cost(m_best_point, false, true);
    if constexpr (model_variant) this->m_target.store_results();
    this->dispatch(iteration_event);
}

// Returns true whatever the ending was; a limit reached shows only in the status.
template <class T, class Base>
bool sa_optimizer_h<T, Base>::run() {
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    // The message must start empty, because the closing outcome appends m_message to its text.
    this->set_outcome(status_ok, "");
    const int code = anneal();
    const int polish = m_final_polish_iterations.get_int_value();
    if (!this->is_cancelled() && polish != 0) {
        const bool prior_feasible = m_best_feasible;
        const double prior_violation = m_best_feasible ? 0.0 : m_best_violation;
        // The polish works on a copy, so the best point is still there if the result is refused.
        const array_t<double> x = copy_of(m_best_point);
        refine(x, array_t<double>::make_filled(x.size(), 0.0), polish, 5000);
        set_parameter_values(parameters, x, true);
        const bool feasible = !m_has_constraints || this->check_constraints();
        // The parameters hold x here, so the sum measures the polished point. A feasible best
        // accepts only a feasible result, while an infeasible one also accepts a smaller
        // violation.
        if (prior_feasible ? feasible : feasible || prior_violation > this->sum_constraint_violations())
            m_best_point = x;
        else
            this->m_message = "; final polished solution is infeasible and ignored";
    }
    // The parameters may hold a refused polish or a late trial, so the best point is written
    // before the errors.
    set_parameter_values(parameters, m_best_point, true);
    if constexpr (model_variant)
        mpfit_uncertainties(*this, m_best_point, m_lower_limits, m_upper_limits, m_parameter_errors);
    set_parameter_errors(parameters, m_parameter_errors);
    // Tested again here because a cancellation can also arrive during the polish or the
    // uncertainties. The best point so far is already in place, so it counts as success.
    if (this->is_cancelled()) {
        this->set_outcome(status_ok, "optimizer was interrupted by user");
        return true;
    }
    const stop_text& outcome = stop_outcomes[code];
    this->set_outcome(outcome.status, outcome.text + this->m_message);
    return true;
}

// The member bodies live in this source file, so another target type needs its own instantiation
// here to link.
template class sa_optimizer_h<optimizer_t, abc_model_minimizer_h<optimizer_t>>;
template class sa_optimizer_h<functor_t<double>, abc_functor_minimizer_h<functor_t<double>>>;

namespace {

setting_t int_setting(const char* name, int value, int min, const char* description) {
    return setting_t::make_bound_int(name, value, min, INT_MAX, description, false);
}

setting_t real_setting(const char* name, double value, double min, double max, const char* description) {
    return setting_t::make_bound_double(name, value, min, max, description, false);
}

setting_t bool_setting(const char* name, bool value, const char* description) {
    return setting_t(std::make_unique<entities::setting_h<setting_t, bool>>(name, value, description));
}

// Builds either variant with the same default settings. They are passed by position and share one
// type, so the compiler would not notice two swapped; the order must follow the constructor.
template <class H>
std::unique_ptr<H> with_defaults(typename H::target_type target) {
    return std::make_unique<H>(
        std::move(target), int_setting("Maximum Iterations", 1000, INT_MIN, "Temperature levels at most"),
        int_setting("Maximum Evaluations", 0, INT_MIN, "Not consulted: the annealing has no evaluation limit"),
        int_setting("Report Interval", 0, INT_MIN, "Levels between progress reports; 0 for none"),
        bool_setting("Raise on Failure", false, "Throw when the run ends with a failure status"),
        real_setting("Initial Temperature", 0.0, -1e300, 1e300,
                     "Start temperature; 0 or less chooses it from the start cost"),
        real_setting("Minimum Temperature", 1e-8, 0.0, 1e300, "The annealing ends at this temperature"),
        real_setting("Cooling Factor", 0.95, 0.0, 1.0, "Factor b of the cooling schedule"),
        setting_t::make_from_strings("Schedule", "exponential",
                                     "\"exponential\", \"linear\", \"logarithmic\" or \"adaptive\""),
        int_setting("Steps per Temperature", 20, 0, "Trial moves at each temperature"),
        real_setting("Fitness Tolerance", 0.0, -1e300, 1e300, "Stop once a feasible best cost is below this"),
        real_setting("Step Size", 0.1, 0.0, 1.0, "Neighbourhood as a fraction of each parameter's range"),
        bool_setting("Adaptive Step", false, "Shrink the step as the temperature falls"),
        int_setting("Local Polish Iterations", 0, 0, "Least-squares iterations on accepted points; 0 for none"),
        int_setting("Final Polish Iterations", 100, 0, "Least-squares iterations on the best point; 0 for none"));
}

}  // namespace

optimizer_t make_sa_optimizer(modelstack_t target) {
    return optimizer_t(with_defaults<sa_model_optimizer_h>(std::move(target)));
}

functor_t<double> make_sa_minimizer(functor_t<double> target) {
    return functor_t<double>(with_defaults<sa_functor_optimizer_h>(std::move(target)));
}

}  // namespace ulvane::core::optimizer

// Explicit instantiations have to stand in a namespace enclosing the template, hence their place
// after the optimizer namespace is closed.
template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::sa_optimizer_h<ulvane::core::optimizer_t,
                                            ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>,
    ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>;
template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::sa_optimizer_h<
        ulvane::core::functor_t<double>,
        ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>,
    ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>;
