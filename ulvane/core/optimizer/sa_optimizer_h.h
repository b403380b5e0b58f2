#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/optimizer/abc_functor_minimizer_h.h"
#include "ulvane/core/optimizer/abc_model_minimizer_h.h"
#include "ulvane/core/optimizer/random_draws.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::optimizer {

// Simulated annealing over the fit parameters of a target: a random walk inside the limits whose
// trial points pass the Metropolis rule at a temperature that falls level by level; constraints
// are honoured by comparing violation sums on a separate feasibility track. In the model variant
// accepted points and the final best point may be refined by the least-squares core, and a
// zero-iteration pass gives the uncertainties. The run always answers true; the outcome is in the
// status and message.
template <class T, class Base>
class sa_optimizer_h : public core::member_handler_h<sa_optimizer_h<T, Base>, Base> {
    using base_type = core::member_handler_h<sa_optimizer_h<T, Base>, Base>;

public:
    using target_type = std::remove_reference_t<decltype(std::declval<Base&>().get_target())>;

    // The registry's default instance: empty settings (left to `load`), the engine seeded 5489.
    sa_optimizer_h();
    sa_optimizer_h(target_type target, setting_t max_iterations, setting_t max_evaluations, setting_t report_interval,
                   setting_t raise_on_failure, setting_t initial_temperature, setting_t min_temperature,
                   setting_t cooling_factor, setting_t schedule, setting_t steps_per_temperature,
                   setting_t fitness_tolerance, setting_t step_size, setting_t adaptive_step,
                   setting_t local_polish_iterations, setting_t final_polish_iterations);
    // The base's copy, the settings shared, the engine state copied (so a clone repeats its
    // source's random sequence), the run state fresh.
    sa_optimizer_h(const sa_optimizer_h& other);
    sa_optimizer_h& operator=(const sa_optimizer_h&) = delete;
    ~sa_optimizer_h() override;

    sa_optimizer_h* clone() const override { return new sa_optimizer_h(*this); }
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
    // Evaluates at the best point (with events), so that listeners of event 1001 find it in the
    // parameters.
    void report_iteration(std::size_t iteration, double cost) override;
    bool initialize() override;
    bool run() override;

    // The levels of the annealing; answers the stop code 1 (levels), 2 (temperature), 3 (fitness)
    // or 4 (cancel).
    int anneal();
    // a + u (b - a) with u in [0, 1) from two engine outputs.
    double draw_uniform(double a, double b);
    // The temperature after level k by the named schedule (see temperature_schedule.h).
    double next_temperature(const std::string& schedule, double T0, double b, std::uint64_t k, std::uint64_t kmax,
                            double Tmin, std::uint64_t accepted, std::uint64_t rejected) const;

    double get_temperature() const { return m_temperature; }
    const array_t<double>& get_best_point() const { return m_best_point; }
    double get_best_cost() const { return m_best_cost; }
    const random_engine_t& get_random() const { return m_random; }

private:
    static constexpr bool model_variant = std::is_same_v<T, optimizer_t>;

    // Why the settings can never end the annealing (no level limit, a temperature that never
    // falls to its minimum, a fitness tolerance no cost can meet); empty when they can end it.
    std::string endless_run_reason() const;
    void make_trial_point(double scale);
    bool accepts(bool feasible, double cost, double violation);
    void polish_current(int iterations);
    void update_best();
    // The least-squares refinement of x (model variant); the functor variant leaves x alone.
    void refine(const array_t<double>& x, const array_t<double>& errors, int iterations, std::size_t least_evaluations);

    double m_infeasible_cost = std::numeric_limits<double>::infinity();
    setting_t m_initial_temperature;
    setting_t m_min_temperature;
    setting_t m_cooling_factor;
    setting_t m_schedule;
    setting_t m_steps_per_temperature;
    setting_t m_fitness_tolerance;
    setting_t m_step_size;
    setting_t m_adaptive_step;
    setting_t m_local_polish_iterations;
    setting_t m_final_polish_iterations;
    double m_temperature = 1.0;
    double m_adapted_step = 0.1;
    array_t<double> m_current_point;
    array_t<double> m_best_point;
    array_t<double> m_trial_point;
    array_t<double> m_lower_limits;
    array_t<double> m_upper_limits;
    array_t<double> m_parameter_errors;
    double m_current_cost = std::numeric_limits<double>::infinity();
    double m_best_cost = std::numeric_limits<double>::infinity();
    bool m_current_feasible = false;
    bool m_best_feasible = false;
    double m_current_violation = 0.0;
    double m_best_violation = 0.0;
    random_engine_t m_random;
    bool m_has_constraints = false;

public:
    // The ten settings, visited after the base's and recorded after the base part in this order;
    // loading reseeds the engine from the random device.
    using self = sa_optimizer_h;
    using members =
        core::member_list<core::member<&self::m_initial_temperature>, core::member<&self::m_min_temperature>,
                          core::member<&self::m_cooling_factor>, core::member<&self::m_schedule>,
                          core::member<&self::m_steps_per_temperature>, core::member<&self::m_fitness_tolerance>,
                          core::member<&self::m_step_size>, core::member<&self::m_adaptive_step>,
                          core::member<&self::m_local_polish_iterations>,
                          core::member<&self::m_final_polish_iterations>>;
};

using sa_model_optimizer_h = sa_optimizer_h<optimizer_t, abc_model_minimizer_h<optimizer_t>>;
using sa_functor_optimizer_h = sa_optimizer_h<functor_t<double>, abc_functor_minimizer_h<functor_t<double>>>;

// A minimiser of `target` with 1000 levels, no reports, no raise on failure, the automatic start
// temperature, Tmin 1e-8, exponential cooling by 0.95, 20 steps a level, fitness tolerance 0 (a
// cost below 0 is never reached), step 0.1 of each range, no adaptive step, no local polish and
// 100 final polish iterations.
optimizer_t make_sa_optimizer(modelstack_t target);
// The same settings over a real functor: a minimiser whose value is the minimum of `target`.
functor_t<double> make_sa_minimizer(functor_t<double> target);

}  // namespace ulvane::core::optimizer

extern template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::sa_optimizer_h<ulvane::core::optimizer_t,
                                            ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>,
    ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>;
extern template class ulvane::core::optimizer::sa_optimizer_h<
    ulvane::core::optimizer_t, ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>;
extern template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::sa_optimizer_h<
        ulvane::core::functor_t<double>,
        ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>,
    ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>;
extern template class ulvane::core::optimizer::sa_optimizer_h<
    ulvane::core::functor_t<double>, ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>;
