/*
 * Minimises by differential evolution over a population of parameter vectors scaled by their
 * limits, for a model stack or a real functor. `initialize` records the limits and the feasibility
 * of the start, fills or keeps the population and picks its best member; `run` evolves it
 * generation by generation until a stop reason arises, may polish the best, and leaves that point
 * in the parameters for `finalize` to cost. Costs, feasibility flags and violations are arrays
 * parallel to the population rows and have to change together with them. Least-squares refinement,
 * stored results and uncertainties apply only to the model variant.
 */
#include "ulvane/core/optimizer/de_optimizer_h.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/optimizer/de_sa_least_squares.h"
#include "ulvane/core/optimizer/de_strategies.h"
#include "ulvane/core/optimizer/parameter_vectors.h"

namespace ulvane::core::optimizer {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Below this absolute mean, `check_convergence` compares the plain spread of the costs, since a
// tolerance relative to a mean near zero would allow almost no spread.
constexpr double mean_floor = 2.220446049250313e-16;
// Starts with a semicolon because `run` appends it to the stop text, as in "minimum convergence
// reached; final polished solution is infeasible and ignored".
constexpr const char* polish_rejected = "; final polished solution is infeasible and ignored";

struct stop_text {
    std::uint64_t status;
    const char* text;
};

// The status decides what `minimize` answers: the limits give 1 and an infinite cost 2, so both
// make it false although `run` answers true. An interrupted run keeps status 0 and thus counts as
// a success.
stop_text stop_outcome(de_stop stop) {
    switch (stop) {
        case de_stop::max_evaluations:
            return {1, "maximum number of function calls reached"};
        case de_stop::max_iterations:
            return {1, "maximum number of iterations reached"};
        case de_stop::converged:
            return {0, "minimum convergence reached"};
        case de_stop::infinite_cost:
            return {2, "got infinite cost"};
        case de_stop::cancelled:
            break;
    }
    return {0, "optimizer was interrupted by user"};
}

array_t<double> zeros(std::size_t n) {
    array_t<double> a(n);
    if (n > 0) a.fill(0.0);
    return a;
}

}  // namespace

template <class T, class Base>
de_optimizer_h<T, Base>::de_optimizer_h() = default;

template <class T, class Base>
de_optimizer_h<T, Base>::de_optimizer_h(target_type target, setting_t max_iterations, setting_t max_evaluations,
                                        setting_t report_interval, setting_t raise_on_failure,
                                        setting_t population_factor, setting_t strategy, setting_t initialization,
                                        setting_t tolerance, setting_t absolute_tolerance, setting_t mutation_min,
                                        setting_t mutation_max, setting_t crossover, setting_t refine_iterations,
                                        setting_t polish_iterations)
    : base_type(std::move(target), std::move(max_iterations), std::move(max_evaluations), std::move(report_interval),
                std::move(raise_on_failure)),
      m_population_factor(std::move(population_factor)),
      m_strategy(std::move(strategy)),
      m_initialization(std::move(initialization)),
      m_tolerance(std::move(tolerance)),
      m_absolute_tolerance(std::move(absolute_tolerance)),
      m_mutation_min(std::move(mutation_min)),
      m_mutation_max(std::move(mutation_max)),
      m_crossover(std::move(crossover)),
      m_refine_iterations(std::move(refine_iterations)),
      m_polish_iterations(std::move(polish_iterations)) {}

// The population and the generator state come along, so a copy set to keep its population can go
// on from the same members. The strategy function captures `this` and is not taken over in this
// list; `initialize` binds it anew to the copy.
template <class T, class Base>
de_optimizer_h<T, Base>::de_optimizer_h(const de_optimizer_h& other)
    : base_type(other),
      m_population(other.m_population),
      m_random(other.m_random),
      m_has_constraints(other.m_has_constraints) {
    core::copy_members(*this, other);
}

template <class T, class Base>
de_optimizer_h<T, Base>::~de_optimizer_h() = default;

// The base settings are visited first. Initialization comes before strategy here, the reverse of
// the constructor's argument order.
template <class T, class Base>
void de_optimizer_h<T, Base>::visit_settings(std::function<void(setting_t&)> visitor, int depth) {
    Base::visit_settings(visitor, depth);
    for (setting_t* setting :
         {&m_population_factor, &m_initialization, &m_strategy, &m_tolerance, &m_absolute_tolerance, &m_mutation_min,
          &m_mutation_max, &m_crossover, &m_refine_iterations, &m_polish_iterations})
        visitor(*setting);
}

template <class T, class Base>
void de_optimizer_h<T, Base>::load(serialization::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    // The generator is seeded afresh after loading, so a loaded optimiser does not continue a
    // stored random sequence.
    m_random.seed(std::random_device{}());
}

// Uses the same flags as the protocol's start and final cost, which keeps all these costs
// comparable, and counts one evaluation.
template <class T, class Base>
double de_optimizer_h<T, Base>::evaluate_current() {
    return this->evaluate_cost(false, true);
}

// Maps each raw value to its place between the limits: raw 3 within 1 to 5 gives (3 - 1) / (5 - 1)
// = 0.5. The division needs finite limits with the upper one above the lower.
template <class T, class Base>
void de_optimizer_h<T, Base>::get_normalized_raw_values(array_t<double>& out) const {
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    throw_ulvane_exc_unless(out.size() == parameters.size(), "values size mismatch");
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const auto& p = *parameters[i].getp();
        const double lo = p.get_min(false);
        const double hi = p.get_max(false);
        out.at(i) = (p.get_raw_value() - lo) / (hi - lo);
    }
}

template <class T, class Base>
bool de_optimizer_h<T, Base>::initialize() {
    // The base step comes first because it collects the fit parameters that everything below
    // indexes.
    if (!Base::initialize()) return false;
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    const std::size_t n = parameters.size();
    m_factors = array_t<double>(n);
    for (std::size_t i = 0; i < n; ++i) m_factors[i] = parameters[i].getp()->get_factor();
    m_has_constraints = !this->get_constraints().empty();
    // Feasibility and violation of the start have to be read now: evaluating the population
    // overwrites the parameter values.
    m_start_feasible = this->check_constraints();
    m_start_violation = this->sum_constraint_violations();
    m_lower = array_t<double>(n);
    m_upper = array_t<double>(n);
    get_parameter_limits(parameters, m_lower, m_upper);
    m_errors = zeros(n);
    const std::string initialization = m_initialization.get_string_value();
    if (initialization == "random")
        init_random();
    else if (initialization == "lhs")
        init_lhs();
    else
        init_keep();
    // Needs the costs and flags that the chosen initialisation has just filled, and gives the
    // strategy its first best vector.
    find_best();
    const de_strategy* strategy = find_de_strategy(m_strategy.get_string_value());
    // An unknown strategy name fails without a message, so `minimize` records its generic text and
    // status 2.
    if (strategy == nullptr) return false;
    m_strategy_fn = [this, strategy](population_t& P, double F, double CR, const array_t<double>& b,
                                     const array_t<double>& factors, std::size_t t) {
        return make_strategy_trial(m_random, *strategy, m_costs, P, F, CR, b, factors, t);
    };
    return true;
}

// With a factor of 10, three fit parameters give 30 individuals, while none or a single one with
// factor 5 gives the minimum of 6. Dividing the limit by n instead of multiplying first keeps the
// check itself from overflowing. The exception ends up as the failure message of `minimize`.
template <class T, class Base>
std::size_t de_optimizer_h<T, Base>::population_size() const {
    const std::int64_t factor = m_population_factor.get_int_value();
    const auto n = static_cast<std::int64_t>(m_factors.size());
    if (n > 0 && factor > static_cast<std::int64_t>(max_population_size) / n)
        throw_ulvane_exc(this->setting_text(m_population_factor, std::to_string(factor)) + " x " + std::to_string(n) +
                         " fit parameters asks for a population above the limit of " +
                         std::to_string(max_population_size) + " individuals");
    return static_cast<std::size_t>(std::max<std::int64_t>(6, factor * n));
}

template <class T, class Base>
void de_optimizer_h<T, Base>::reset_individual_arrays(std::size_t np) {
    m_costs = array_t<double>(np);
    m_feasible = array_t<bool>(np);
    m_violations = array_t<double>(np);
    // Rows start as infeasible with infinite cost, so one not yet evaluated cannot win on cost.
    // The zero violation matters later: `evaluate_individual` leaves it in place for a feasible
    // row.
    for (std::size_t i = 0; i < np; ++i) m_costs[i] = infinity, m_feasible[i] = false, m_violations[i] = 0.0;
}

// An infeasible individual is never costed and uses up no evaluation; its violation ranks it
// instead. The parameters are left at this individual's values.
template <class T, class Base>
void de_optimizer_h<T, Base>::evaluate_individual(std::size_t i) {
    set_normalized_parameter_values(this->m_fit_parameters, m_population.get_individual(i));
    if (this->check_constraints()) {
        m_costs[i] = evaluate_current();
        m_feasible[i] = true;
    } else {
        m_costs[i] = infinity;
        m_feasible[i] = false;
        m_violations[i] = this->sum_constraint_violations();
    }
}

template <class T, class Base>
void de_optimizer_h<T, Base>::init_random() {
    const std::size_t n = m_factors.size();
    const std::size_t np = population_size();
    m_population = population_t::make_with_size(np, n);
    reset_individual_arrays(np);
    array_t<double> start(n);
    get_normalized_raw_values(start);
    // Row 0 holds the start point, so the search never begins without it; the random draws
    // therefore start at row 1.
    m_population.set_individual(0, start);
    for (std::size_t i = 1; i < np; ++i)
        for (std::size_t k = 0; k < n; ++k) m_population(i, k) = draw_closed_unit(m_random);
    for (std::size_t i = 0; i < np; ++i) evaluate_individual(i);
}

// Latin hypercube: each parameter's unit range is cut into np equal strata and each stratum is
// drawn from once. With np = 10, stratum 3 and a draw of 0.5 give (0.5 + 3) / 10 = 0.35.
template <class T, class Base>
void de_optimizer_h<T, Base>::init_lhs() {
    const std::size_t n = m_factors.size();
    const std::size_t np = population_size();
    m_population = population_t::make_with_size(np, n);
    reset_individual_arrays(np);
    const array_t<double> strata(np);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < np; ++j)
            strata[j] = (draw_closed_unit(m_random) + static_cast<double>(j)) / static_cast<double>(np);
        // A separate shuffle per parameter breaks the link between columns; without it, row j
        // would sit in stratum j of every parameter and the population would line up along the
        // diagonal.
        shuffle(m_random, strata);
        for (std::size_t j = 0; j < np; ++j) m_population(j, k) = strata[j];
    }
    array_t<double> start(n);
    get_normalized_raw_values(start);
    // Written after the columns are filled, which would otherwise overwrite it. The start point
    // replaces the strata that row 0 had drawn.
    m_population.set_individual(0, start);
    for (std::size_t i = 0; i < np; ++i) evaluate_individual(i);
}

// Goes on with the members from an earlier run or a copied optimiser, but costs them again because
// target, limits or constraints may have changed. An empty population leaves no rows, and
// `find_best` then throws.
template <class T, class Base>
void de_optimizer_h<T, Base>::init_keep() {
    const std::size_t np = m_population.individuals();
    reset_individual_arrays(np);
    for (std::size_t i = 0; i < np; ++i) evaluate_individual(i);
}

// The feasible member with the lowest cost wins; only if there is none with a cost below infinity
// does the smallest violation among infeasible members decide. The strict comparisons let the
// first of equal members win and pass over NaN and infinity.
template <class T, class Base>
void de_optimizer_h<T, Base>::find_best() {
    const std::size_t np = m_costs.size();
    std::size_t best = np;
    double smallest = infinity;
    for (std::size_t i = 0; i < np; ++i)
        if (m_feasible[i] && m_costs[i] < smallest) smallest = m_costs[i], best = i;
    if (best == np) {
        smallest = infinity;
        for (std::size_t i = 0; i < np; ++i)
            if (!m_feasible[i] && m_violations[i] < smallest) smallest = m_violations[i], best = i;
    }
    if (best == np) throw_ulvane_exc("DE critical: Minimum cost and minimum violation search failed");
    m_best_normalized = m_population.get_individual(best);
    // The best is kept in both scales: normalised for the trial strategy, denormalised for
    // reports, the polish and the final parameter values.
    m_best = denormalize_parameter_values(this->m_fit_parameters, m_best_normalized);
    this->m_cost = m_costs[best];
}

template <class T, class Base>
double de_optimizer_h<T, Base>::draw_mutation_factor() {
    const double low = m_mutation_min.get_double_value();
    const double high = m_mutation_max.get_double_value();
    // An empty or reversed range gives the lower setting: a minimum of 0.8 with a maximum of 0.5
    // yields 0.8, and no random number is drawn.
    if (!(high > low)) return low;
    const double bound = std::nextafter(high, std::numeric_limits<double>::max());
    return std::min(uniform_real(m_random, low, bound), bound);
}

// `x` is both the start and the result; outside the model variant it comes back unchanged. The
// evaluation limit is at least 5000: 3 parameters with 100 iterations ask for 300 and get 5000, 80
// parameters get 8000.
template <class T, class Base>
void de_optimizer_h<T, Base>::refine(array_t<double>& x, const array_t<double>& errors, int iterations) {
    if constexpr (model_variant) {
        const std::size_t n = x.size();
        const auto count = static_cast<std::size_t>(iterations);
        mpfit_polish(*this, n, x.data(), m_lower.data(), m_upper.data(), errors.data(), count,
                     std::max<std::size_t>(5000, n * count), 1e-10, 1e-10, 1e-10);
    }
}

// Makes one trial per row and replaces rows in place, so later trials of the same generation
// already draw on accepted ones and on a new best. The mutation factor is drawn once for the whole
// generation. False means that `stop` holds the reason and the remaining rows were not tried.
template <class T, class Base>
bool de_optimizer_h<T, Base>::evolve_generation(de_stop& stop) {
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    const double F = draw_mutation_factor();
    const double CR = m_crossover.get_double_value();
    const int R = m_refine_iterations.get_int_value();
    const std::size_t max_evaluations = this->read_count_setting(this->m_max_evaluations);
    for (std::size_t t = 0; t < m_population.individuals(); ++t) {
        if (this->is_cancelled()) {
            stop = de_stop::cancelled;
            return false;
        }
        array_t<double> trial = m_strategy_fn(m_population, F, CR, m_best_normalized, m_factors, t);
        set_normalized_parameter_values(parameters, trial);
        bool feasible = true;
        double cost = m_infeasible_cost;
        double violation = 0.0;
        // Without constraints a trial counts as feasible with violation 0, which spares both
        // checks.
        if (m_has_constraints) {
            feasible = this->check_constraints();
            violation = this->sum_constraint_violations();
        }
        if (feasible) {
            cost = evaluate_current();
            // The count includes the evaluations made during initialisation. The test comes before
            // acceptance, so the trial whose evaluation reaches the limit is dropped even if it
            // was better.
            if (this->m_num_evaluations >= max_evaluations) {
                stop = de_stop::max_evaluations;
                return false;
            }
            if (std::isinf(cost)) {
                stop = de_stop::infinite_cost;
                return false;
            }
        }
        // A feasible trial beats an infeasible row outright and otherwise needs a cost no higher
        // than the row's. An infeasible trial competes on violation alone, so one with a positive
        // violation cannot displace a row holding 0. Ties are accepted, which lets the population
        // move across flat regions.
        const bool accepted = feasible ? (!m_feasible[t] || cost <= m_costs[t]) : violation <= m_violations[t];
        if (!accepted) continue;
        // A crossover of 0.7 refines about 70 percent of accepted trials. With zero refine
        // iterations the test ends before the draw, so the random sequence is not advanced.
        if (!this->is_cancelled() && R != 0 && CR > draw_closed_unit(m_random)) {
            array_t<double> x = denormalize_parameter_values(parameters, trial);
            refine(x, m_errors, R);
            set_parameter_values(parameters, x, true);
            const bool ok = this->check_constraints();
            if (feasible) {
                trial = normalize_parameter_values(parameters, x);
            } else if (!ok) {
                const double refined_violation = this->sum_constraint_violations();
                if (violation > refined_violation) {
                    violation = refined_violation;
                    trial = normalize_parameter_values(parameters, x);
                }
            }
            // The parameters may still hold a refined point that was not taken over. Writing the
            // trial back makes the cost below belong to the vector that is stored.
            set_normalized_parameter_values(parameters, trial);
            cost = evaluate_current();
            if (this->m_num_evaluations >= max_evaluations) {
                stop = de_stop::max_evaluations;
                return false;
            }
        }
        // All four entries of the row change together; `find_best` and later acceptance tests read
        // them as one record.
        m_costs[t] = cost;
        m_population.set_individual(t, trial);
        m_feasible[t] = feasible;
        m_violations[t] = violation;
        // This only decides whether a rescan is worth its time; `find_best` then picks the winner
        // from all rows. From an infeasible start, any accepted feasible trial triggers it, since
        // the recorded best cost may not stem from a feasible point.
        const bool improves = m_start_feasible ? (feasible ? cost <= this->m_cost : violation <= m_start_violation)
                                               : (feasible || violation <= m_start_violation);
        if (improves) find_best();
    }
    return true;
}

template <class T, class Base>
bool de_optimizer_h<T, Base>::check_convergence() {
    const std::size_t np = m_costs.size();
    for (std::size_t i = 0; i < np; ++i)
        if (std::isinf(m_costs[i])) return false;
    double sum = 0.0, smallest = infinity, largest = -infinity;
    for (std::size_t i = 0; i < np; ++i) {
        sum += m_costs[i];
        smallest = std::min(smallest, m_costs[i]);
        largest = std::max(largest, m_costs[i]);
    }
    const double mean = sum / static_cast<double>(np);
    double squares = 0.0;
    for (std::size_t i = 0; i < np; ++i) squares += (m_costs[i] - mean) * (m_costs[i] - mean);
    const double sigma = std::sqrt(squares / static_cast<double>(np));
    const double tol = m_tolerance.get_double_value();
    const double atol = m_absolute_tolerance.get_double_value();
    // With tolerance 0.01, absolute tolerance 0 and a mean cost of 10, the standard deviation may
    // be at most 0.1. For a mean near zero, the distance between largest and smallest cost must
    // not exceed the sum of both tolerances.
    const bool spread_ok =
        std::abs(mean) < mean_floor ? largest - smallest <= atol + tol : sigma <= std::abs(mean) * tol + atol;
    // A minimum at the absolute floor has converged; tol is relative and has no say here. A best
    // cost that stays put while the population is still spread is no convergence: the
    // generations go on.
    return std::abs(smallest) <= atol || spread_ok;
}

// The parameters still hold the last trial, so the best point is written back and the target
// evaluated there before results are stored and handlers run. That evaluation is counted by hand
// because `compute_cost` does not count, and its value is dropped in favour of the given cost.
template <class T, class Base>
void de_optimizer_h<T, Base>::report_iteration(std::size_t iteration, double cost) {
    ++this->m_num_evaluations;
    this->m_iteration = iteration;
    this->m_cost = cost;
    set_parameter_values(this->m_fit_parameters, m_best, false);
    this->compute_cost(false, true);
    if constexpr (model_variant) this->m_target.store_results();
    this->dispatch(iteration_event);
}

template <class T, class Base>
bool de_optimizer_h<T, Base>::run() {
    const std::vector<parameter_t>& parameters = this->m_fit_parameters;
    // Clears status and message from any earlier run; the message stays empty until the polish may
    // leave its note there.
    this->set_outcome(status_ok, "");
    const std::size_t max_iterations = this->read_count_setting(this->m_max_iterations);
    const std::size_t interval = this->read_count_setting(this->m_report_interval);
    this->m_iteration = 1;
    de_stop stop = de_stop::max_iterations;
    // A limit of 0 skips evolution altogether and keeps the preset reason, so the run reports the
    // iteration limit after an optional polish.
    if (max_iterations != 0) {
        for (;;) {
            if (this->is_cancelled()) {
                stop = de_stop::cancelled;
                break;
            }
            if (!evolve_generation(stop)) break;
            // An interval of 50 reports after generations 50, 100 and so on.
            if (interval != 0 && this->m_iteration % interval == 0) report_iteration(this->m_iteration, this->m_cost);
            // Tested before the limit, so convergence in the last permitted generation counts as
            // convergence.
            if (check_convergence()) {
                stop = de_stop::converged;
                break;
            }
            // Counting starts at 1: a limit of 3 runs generations 1, 2 and 3, and the step to 4
            // ends the loop.
            if (++this->m_iteration > max_iterations) {
                stop = de_stop::max_iterations;
                break;
            }
        }
    }
    const int polish = m_polish_iterations.get_int_value();
    if (!this->is_cancelled() && polish != 0) {
        const bool before = this->check_constraints();
        const double before_violation = before ? 0.0 : this->sum_constraint_violations();
        // The polish works on a copy, so that `m_best` survives if the polished point is rejected.
        array_t<double> x(m_best.size());
        x.copy(m_best);
        refine(x, zeros(x.size()), polish);
        set_parameter_values(parameters, x, true);
        const bool now = this->check_constraints();
        if (now || (!before && before_violation > this->sum_constraint_violations()))
            m_best = x;
        else
            this->m_message = polish_rejected;
    }
    // Puts the chosen point in place whatever the polish or the last trial left there; `finalize`
    // computes the final cost from the parameters as they stand.
    set_parameter_values(parameters, m_best, true);
    if constexpr (model_variant) mpfit_uncertainties(*this, m_best, m_lower, m_upper, m_errors);
    set_parameter_errors(parameters, m_errors);
    // A cancel that arrives during the polish or the uncertainties replaces the reason found
    // earlier.
    if (this->is_cancelled()) stop = de_stop::cancelled;
    const stop_text outcome = stop_outcome(stop);
    this->set_outcome(outcome.status, stop == de_stop::cancelled ? outcome.text : outcome.text + this->m_message);
    return true;
}

// The member definitions are in this .cpp, so a further target type needs its own instantiation
// here.
template class de_optimizer_h<optimizer_t, abc_model_minimizer_h<optimizer_t>>;
template class de_optimizer_h<functor_t<double>, abc_functor_minimizer_h<functor_t<double>>>;

namespace {

// The integer settings have no upper bound of their own; `population_size` checks the population
// factor once the number of parameters is known.
setting_t int_setting(const char* name, int value, int min, const std::string& description) {
    return setting_t::make_bound_int(name, value, min, INT_MAX, description, false);
}

setting_t real_setting(const char* name, double value, double min, double max, const char* description) {
    return setting_t::make_bound_double(name, value, min, max, description, false);
}

// Serves both variants, so the argument order has to follow the shared constructor, where settings
// of the same type could be swapped without a compile error. The three run limits accept negative
// values, which `read_count_setting` turns into practically unlimited counts: -1 for the
// iterations leaves the other stop reasons to end the run.
template <class H>
std::unique_ptr<H> with_defaults(typename H::target_type target) {
    return std::make_unique<H>(
        std::move(target), int_setting("Maximum Iterations", 1000, INT_MIN, "Generations at most"),
        int_setting("Maximum Evaluations", 1000000, INT_MIN, "Cost evaluations at most"),
        int_setting("Report Interval", 0, INT_MIN, "Generations between progress reports; 0 for none"),
        setting_t(std::make_unique<entities::setting_h<setting_t, bool>>(
            "Raise on Failure", false, "Throw when the run ends with a failure status")),
        int_setting("Population Factor", 10, 1,
                    "Individuals per fit parameter (at least 6 and at most " + std::to_string(max_population_size) +
                        " in all)"),
        setting_t::make_from_strings("Strategy", "best1bin", "Trial-vector strategy"),
        setting_t::make_from_strings("Initialization", "lhs",
                                     "\"random\", \"lhs\" (Latin hypercube), or any other to keep the population"),
        real_setting("Tolerance", 0.01, 0.0, 1.0, "Relative convergence tolerance"),
        real_setting("Absolute Tolerance", 0.0, 0.0, 1e300, "Absolute convergence tolerance"),
        real_setting("Mutation Min", 0.5, 0.0, 2.0, "Lower end of the mutation factor"),
        real_setting("Mutation Max", 1.0, 0.0, 2.0, "Upper end of the mutation factor"),
        real_setting("Crossover", 0.7, 0.0, 1.0, "Crossover probability, also that of refining an accepted trial"),
        int_setting("Refine Iterations", 0, 0, "Least-squares iterations on accepted trials; 0 for none"),
        int_setting("Polish Iterations", 100, 0, "Least-squares iterations of the final polish; 0 for none"));
}

}  // namespace

optimizer_t make_de_optimizer(modelstack_t target) {
    return optimizer_t(with_defaults<de_model_optimizer_h>(std::move(target)));
}

// The minimiser is itself a functor, so it can serve wherever a functor is expected, including as
// the target of another minimiser.
functor_t<double> make_de_minimizer(functor_t<double> target) {
    return functor_t<double>(with_defaults<de_functor_optimizer_h>(std::move(target)));
}

}  // namespace ulvane::core::optimizer

// Instantiates the handler bases of both variants, whose definitions come from the included
// member_handler_impl.h.
template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::de_optimizer_h<ulvane::core::optimizer_t,
                                            ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>,
    ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>;
template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::de_optimizer_h<
        ulvane::core::functor_t<double>,
        ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>,
    ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>>;
