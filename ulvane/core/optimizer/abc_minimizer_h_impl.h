/*
 * Drives one minimisation around a search that a derived class supplies as `run`. `minimize` takes
 * `initialize`, `run` and `finalize` in that order, turns false answers and standard exceptions
 * into a status and message, and still finalises after an earlier phase failed. Initialisation
 * collects the parameter lists that later evaluations write through, so evaluating at given values
 * depends on it. Cancellation is a flag for the search to poll, paired with a cancel of the
 * target, and progress reaches the Python hooks through events dispatched on the object itself.
 */
#pragma once

#include <cmath>
#include <exception>
#include <utility>

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/optimizer/abc_minimizer_h.h"
#include "ulvane/core/optimizer/parameter_vectors.h"

// The definitions of abc_minimizer_h, included by the files that instantiate it.
namespace ulvane::core::optimizer {

template <class B, class T>
abc_minimizer_h<B, T>::abc_minimizer_h() {
    // Inside a constructor this virtual call resolves to the version of this class, so an override
    // in a derived class is not reached from here.
    bind_py_hooks();
}

template <class B, class T>
abc_minimizer_h<B, T>::abc_minimizer_h(T target, setting_t max_iterations, setting_t max_evaluations,
                                       setting_t report_interval, setting_t raise_on_failure)
    : m_target(std::move(target)),
      m_max_iterations(std::move(max_iterations)),
      m_max_evaluations(std::move(max_evaluations)),
      m_report_interval(std::move(report_interval)),
      m_raise_on_failure(std::move(raise_on_failure)) {
    bind_py_hooks();
}

template <class B, class T>
abc_minimizer_h<B, T>::abc_minimizer_h(const abc_minimizer_h& other) : base_type(other) {
    core::copy_members(*this, other);
    // The handlers capture `this`, so the copy must register its own rather than rely on those of
    // the source.
    bind_py_hooks();
}

template <class B, class T>
abc_minimizer_h<B, T>::~abc_minimizer_h() = default;

template <class B, class T>
void abc_minimizer_h<B, T>::set_outcome(std::uint64_t status, std::string message) {
    m_status = status;
    m_message = std::move(message);
}

// A message that the failing phase left is kept together with its status; the generic text and
// status 2 fill in only when the message is empty.
template <class B, class T>
void abc_minimizer_h<B, T>::require_message(bool ok, bool& result, const char* text) {
    if (ok) return;
    result = false;
    if (m_message.empty()) set_outcome(status_failed, text);
}

template <class B, class T>
bool abc_minimizer_h<B, T>::minimize() {
    bool result = true;
    try {
        const bool initialized = initialize();
        require_message(initialized, result, "minimization failed without message");
        // The search is skipped when initialisation failed, since the parameter lists or start
        // cost may be unusable; `finalize` below runs all the same.
        if (initialized) require_message(run(), result, "minimization failed without message");
    } catch (const std::exception& error) {
        set_outcome(status_failed, std::string("exception during optimization: ") + error.what());
        result = false;
    }
    // A cancelled run still computes its final cost.
    if (!m_target.empty()) m_target.getp()->clear_cancel();
    try {
        require_message(finalize(), result, "finalization failed without message");
    } catch (const std::exception& error) {
        set_outcome(status_failed, std::string("exception during finalization: ") + error.what());
        result = false;
    }
    // The status alone decides here: a search that answers true but ends at a limit with status 1
    // throws as well.
    if (m_raise_on_failure.get_bool_value() && m_status != status_ok)
        throw_ulvane_exc("Minimization failed: status message/code: " + m_message + "/" + std::to_string(m_status));
    // A run that answers true may still end with a failure or a limit in its status.
    return result && m_status == status_ok;
}

// The flag is set before the target is told, so a search that sees its evaluation interrupted
// already finds `is_cancelled` true. The target must not be empty.
template <class B, class T>
void abc_minimizer_h<B, T>::cancel() {
    m_cancelled.exchange(true);
    m_target.getp()->cancel();
}

// Iteration 250 of a limit of 1000 gives 0.25.
template <class B, class T>
double abc_minimizer_h<B, T>::get_progress() const {
    const int limit = m_max_iterations.get_int_value();
    if (limit == 0) return 0.0;
    return static_cast<double>(m_iteration) / static_cast<double>(limit);
}

template <class B, class T>
void abc_minimizer_h<B, T>::restore_initial_values() {
    if (!m_initial_values.empty()) set_parameter_values(m_all_parameters, m_initial_values, true);
}

template <class B, class T>
double abc_minimizer_h<B, T>::evaluate_cost(const array_t<double>& x, bool per_dof, bool scaled) {
    ++m_num_evaluations;
    set_parameter_values(m_fit_parameters, x, false);
    return compute_cost(per_dof, scaled);
}

template <class B, class T>
double abc_minimizer_h<B, T>::evaluate_cost(bool per_dof, bool scaled) {
    ++m_num_evaluations;
    return compute_cost(per_dof, scaled);
}

template <class B, class T>
void abc_minimizer_h<B, T>::report_iteration(std::size_t iteration, double cost) {
    // Iteration and cost are stored before the dispatch, so that a handler reading them gets the
    // reported values.
    m_iteration = iteration;
    m_cost = cost;
    this->dispatch(iteration_event);
}

// Clears what the last run left in message, flags and counts. The status keeps its old value
// unless the start cost is NaN, so a search has to set its own at the start.
template <class B, class T>
bool abc_minimizer_h<B, T>::initialize() {
    m_message.clear();
    m_cancelled.exchange(false);
    m_target.getp()->clear_cancel();
    m_num_evaluations = 0;
    m_iteration = 0;
    m_all_parameters = this->collect_parameters([](const parameter_t&) { return false; });
    // The predicate names the parameters to leave out: none for the full list, the fixed ones for
    // the fit list.
    m_fit_parameters = this->collect_parameters([](const parameter_t& p) { return p.getp()->is_fixed(); });
    const std::size_t n = m_all_parameters.size();
    m_initial_values = array_t<double>(n);
    // Start values are captured before anything moves the parameters; `restore_initial_values`
    // pairs them with the full list by index.
    get_parameter_values(m_all_parameters, m_initial_values);
    if (n > 0) set_parameter_errors(m_all_parameters, array_t<double>::make_filled(n, 0.0));
    return settle_cost(initialized_event);
}

template <class B, class T>
bool abc_minimizer_h<B, T>::finalize() {
    return settle_cost(finalized_event);
}

template <class B, class T>
bool abc_minimizer_h<B, T>::settle_cost(int event) {
    // This counts as an evaluation, so a search begins with the count at 1. An infinite cost
    // passes; only NaN fails.
    m_cost = evaluate_cost(false, true);
    if (std::isnan(m_cost)) {
        set_outcome(status_failed, "returned cost is NaN");
        return false;
    }
    this->dispatch(event);
    return true;
}

// A failing hook raises "Python '<name>' method returned error" once its event has been delivered.
template <class B, class T>
void abc_minimizer_h<B, T>::on_initialized() {
    this->call_python_hook("on_initialized");
}

template <class B, class T>
void abc_minimizer_h<B, T>::on_iteration() {
    this->call_python_hook("on_iteration");
}

template <class B, class T>
void abc_minimizer_h<B, T>::on_finalized() {
    this->call_python_hook("on_finalized");
}

template <class B, class T>
void abc_minimizer_h<B, T>::bind_py_hooks() {
    // The lambdas call virtual hooks at dispatch time, so overrides in derived classes take effect
    // although the registration happens during construction.
    this->register_event_type(initialized_event, [this] { on_initialized(); });
    this->register_event_type(iteration_event, [this] { on_iteration(); });
    this->register_event_type(finalized_event, [this] { on_finalized(); });
}

// Sign extension through 64 bits turns -1 into 18446744073709551615 where std::size_t has 64 bits,
// while 0 stays 0.
template <class B, class T>
std::size_t abc_minimizer_h<B, T>::read_count_setting(const setting_t& setting) const {
    // A negative limit widens to a practically unbounded count.
    return static_cast<std::size_t>(static_cast<std::int64_t>(setting.get_int_value()));
}

template <class B, class T>
std::string abc_minimizer_h<B, T>::setting_text(const setting_t& setting, const std::string& value) {
    std::string text = "\"";
    text.append(setting.getp()->get_name()).append("\" ").append(value);
    return text;
}

}  // namespace ulvane::core::optimizer
