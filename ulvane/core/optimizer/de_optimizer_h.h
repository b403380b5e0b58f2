#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/optimizer/abc_functor_minimizer_h.h"
#include "ulvane/core/optimizer/abc_model_minimizer_h.h"
#include "ulvane/core/optimizer/population_t.h"
#include "ulvane/core/optimizer/random_draws.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::optimizer {

// The most individuals a population may hold: NP = max(6, population factor x fit parameters)
// beyond it is refused before anything is made. Every trial draws its partners as a shuffle of
// all other individuals, so a generation costs NP^2 draws besides its NP evaluations (a generation
// of this size over a trivial cost of two parameters takes about 1.6 s, of ten times as many
// 240 s), and the population holds NP x n coordinates. Ten thousand still gives a thousand fit
// parameters a population factor of 10.
inline constexpr std::size_t max_population_size = 10000;

// Why the generations of a differential-evolution run ended.
enum class de_stop { max_evaluations, max_iterations, converged, infinite_cost, cancelled };

// Differential evolution over the fit parameters of a target, in the coordinates normalised to
// the parameters' limits: a population evolved by one of the 22 trial strategies, feasibility
// rules for the constraints, five ends (evaluations, iterations, convergence, an infinite cost,
// cancel), and in the model variant a least-squares refinement of accepted trials, a final
// polish and the parameter uncertainties. The run always answers true; the outcome is in the
// status and message.
template <class T, class Base>
class de_optimizer_h : public core::member_handler_h<de_optimizer_h<T, Base>, Base> {
    using base_type = core::member_handler_h<de_optimizer_h<T, Base>, Base>;

public:
    using strategy_fn_t = std::function<array_t<double>(population_t&, double F, double CR, const array_t<double>& base,
                                                        const array_t<double>& factors, std::size_t target)>;
    // What is minimised: the model stack, or the functor.
    using target_type = std::remove_reference_t<decltype(std::declval<Base&>().get_target())>;

    // The registry's default instance: empty settings (left to `load`), the engine seeded 5489.
    de_optimizer_h();
    de_optimizer_h(target_type target, setting_t max_iterations, setting_t max_evaluations, setting_t report_interval,
                   setting_t raise_on_failure, setting_t population_factor, setting_t strategy,
                   setting_t initialization, setting_t tolerance, setting_t absolute_tolerance, setting_t mutation_min,
                   setting_t mutation_max, setting_t crossover, setting_t refine_iterations,
                   setting_t polish_iterations);
    // The base's copy, the settings shared, the population and the engine state copied (so a
    // clone repeats its source's random sequence), the rest as after default construction.
    de_optimizer_h(const de_optimizer_h& other);
    de_optimizer_h& operator=(const de_optimizer_h&) = delete;
    ~de_optimizer_h() override;

    de_optimizer_h* clone() const override { return new de_optimizer_h(*this); }
    // The base's settings, then the population factor, the initialisation, the strategy and the
    // other seven in table order.
    void visit_settings(std::function<void(setting_t&)> visitor, int depth) override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
    // Writes the best individual into the parameters (with events) and evaluates it, so that
    // listeners of event 1001 find it there.
    void report_iteration(std::size_t iteration, double cost) override;
    bool initialize() override;
    bool run() override;

    // One pass over the population; false with the reason when the run must end.
    virtual bool evolve_generation(de_stop& stop);
    // True when the population's costs have gathered within the tolerances (their spread, or
    // the best at the absolute tolerance); a population with an infinite cost has not.
    bool check_convergence();
    void find_best();
    void init_random();
    void init_lhs();
    void init_keep();
    // (raw value - min) / (max - min) of every fit parameter.
    void get_normalized_raw_values(array_t<double>& out) const;

    const population_t& get_population() const { return m_population; }
    const array_t<double>& get_costs() const { return m_costs; }
    const random_engine_t& get_random() const { return m_random; }

private:
    static constexpr bool model_variant = std::is_same_v<T, optimizer_t>;

    double evaluate_current();
    // Evaluates individual i of the population for the initialisations.
    void evaluate_individual(std::size_t i);
    void reset_individual_arrays(std::size_t np);
    // NP for the fit parameters; a population beyond max_population_size is refused.
    std::size_t population_size() const;
    double draw_mutation_factor();
    // The least-squares refinement of x (model variant); the functor variant leaves x alone.
    void refine(array_t<double>& x, const array_t<double>& errors, int iterations);

    double m_infeasible_cost = std::numeric_limits<double>::infinity();
    strategy_fn_t m_strategy_fn;
    array_t<double> m_factors;
    setting_t m_population_factor;
    setting_t m_strategy;
    setting_t m_initialization;
    setting_t m_tolerance;
    setting_t m_absolute_tolerance;
    setting_t m_mutation_min;
    setting_t m_mutation_max;
    setting_t m_crossover;
    setting_t m_refine_iterations;
    setting_t m_polish_iterations;
    population_t m_population;
    array_t<double> m_costs;
    array_t<bool> m_feasible;
    array_t<double> m_violations;
    array_t<double> m_best;
    array_t<double> m_best_normalized;
    array_t<double> m_errors;
    array_t<double> m_lower;
    array_t<double> m_upper;
    bool m_start_feasible = false;
    double m_start_violation = 0.0;
    random_engine_t m_random;
    bool m_has_constraints = false;

public:
    // The ten settings in record order, after the base part; loading reseeds the engine from the
    // random device.
    using self = de_optimizer_h;
    using members =
        core::member_list<core::member<&self::m_population_factor>, core::member<&self::m_strategy>,
                          core::member<&self::m_initialization>, core::member<&self::m_tolerance>,
                          core::member<&self::m_absolute_tolerance>, core::member<&self::m_mutation_min>,
                          core::member<&self::m_mutation_max>, core::member<&self::m_crossover>,
                          core::member<&self::m_refine_iterations>, core::member<&self::m_polish_iterations>>;
};

using de_model_optimizer_h = de_optimizer_h<optimizer_t, abc_model_minimizer_h<optimizer_t>>;
using de_functor_optimizer_h = de_optimizer_h<functor_t<double>, abc_functor_minimizer_h<functor_t<double>>>;

// A minimiser of `target` with 1000 generations, 10^6 evaluations, no reports, no raise on
// failure, population factor 10, "best1bin" from a Latin hypercube, tol 0.01 and atol 0,
// F in [0.5, 1], CR 0.7, no refinement and 100 polish iterations.
optimizer_t make_de_optimizer(modelstack_t target);
// The same settings over a real functor: a minimiser whose value is the minimum of `target`.
functor_t<double> make_de_minimizer(functor_t<double> target);

}  // namespace ulvane::core::optimizer

extern template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::de_optimizer_h<ulvane::core::optimizer_t,
                                            ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>,
    ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>;
extern template class ulvane::core::optimizer::de_optimizer_h<
    ulvane::core::optimizer_t, ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>;
extern template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::de_optimizer_h<
        ulvane::core::functor_t<double>,
        ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>,
    ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>;
extern template class ulvane::core::optimizer::de_optimizer_h<
    ulvane::core::functor_t<double>, ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>;
