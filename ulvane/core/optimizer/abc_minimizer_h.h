#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/optimizer/abc_minimizer_i.h"

namespace ulvane::core::optimizer {

// The events of a minimiser's own dispatcher, each connected to its Python hook.
inline constexpr int initialized_event = 1000;
inline constexpr int iteration_event = 1001;
inline constexpr int finalized_event = 1002;

// Status codes of the protocol; the concrete optimisers add their own outcomes.
inline constexpr std::uint64_t status_ok = 0;
inline constexpr std::uint64_t status_failed = 2;

// Everything of an optimiser except its search: the target, the four settings, the run protocol
// (initialise, run, finalise), the counts, cost, status and message, cancellation, the progress
// events with their Python hooks, and the start values of the last run. The concrete optimisers
// supply `run` and `clone`. The visits and the record are the member list's (the target is the
// only child), after the abc_minimizer_i part. Definitions in abc_minimizer_h_impl.h.
template <class B, class T>
class abc_minimizer_h : public member_handler_h<abc_minimizer_h<B, T>, abc_minimizer_i<B, T>> {
    using base_type = member_handler_h<abc_minimizer_h<B, T>, abc_minimizer_i<B, T>>;

public:
    // An empty target, empty settings (left to `load`), the fresh run state.
    abc_minimizer_h();
    abc_minimizer_h(T target, setting_t max_iterations, setting_t max_evaluations, setting_t report_interval,
                    setting_t raise_on_failure);
    // A deep copy of the target, the source's settings shared, the fresh run state.
    abc_minimizer_h(const abc_minimizer_h& other);
    abc_minimizer_h& operator=(const abc_minimizer_h&) = delete;
    ~abc_minimizer_h() override;

    T& get_target() override { return m_target; }
    bool minimize() override;
    void cancel() override;
    bool is_cancelled() const override { return m_cancelled.load(); }
    std::size_t get_iteration() const override { return m_iteration; }
    std::size_t get_num_evaluations() const override { return m_num_evaluations; }
    // The iteration over the iteration limit; 0 while the limit is 0, where no fraction exists.
    double get_progress() const override;
    // Writes the captured start values back silently (clipped into the limits).
    void restore_initial_values() override;
    double get_cost() const override { return m_cost; }
    array_t<double> get_initial_values() const override { return m_initial_values; }
    std::string get_message() const override { return m_message; }
    std::int64_t get_status() const override { return static_cast<std::int64_t>(m_status); }
    // Counts one evaluation, writes x into the fit parameters (with events), then the cost.
    double evaluate_cost(const array_t<double>& x, bool per_dof, bool scaled) override;
    double evaluate_cost(bool per_dof, bool scaled) override;

    virtual void report_iteration(std::size_t iteration, double cost);
    virtual double compute_cost(bool per_dof, bool scaled) = 0;
    virtual bool initialize();
    virtual bool finalize();
    virtual void on_initialized();
    virtual void on_iteration();
    virtual void on_finalized();
    // The search: false on failure, with a message and a code it may leave.
    virtual bool run() = 0;
    virtual void bind_py_hooks();

    const std::vector<parameter_t>& fit_parameters() const { return m_fit_parameters; }
    const std::vector<parameter_t>& all_parameters() const { return m_all_parameters; }
    void set_outcome(std::uint64_t status, std::string message);
    std::size_t read_count_setting(const setting_t& setting) const;
    // The setting's name in double quotes, then the value as a message shows it.
    static std::string setting_text(const setting_t& setting, const std::string& value);

protected:
    T m_target;
    setting_t m_max_iterations;
    setting_t m_max_evaluations;
    setting_t m_report_interval;
    setting_t m_raise_on_failure;
    array_t<double> m_initial_values;
    std::vector<parameter_t> m_all_parameters;
    std::vector<parameter_t> m_fit_parameters;
    std::uint64_t m_num_evaluations = 0;
    std::uint64_t m_iteration = 0;
    double m_cost = std::numeric_limits<double>::infinity();
    std::atomic<bool> m_cancelled{false};
    std::uint64_t m_status = status_ok;
    std::string m_message;

private:
    // The cost at the current values: a NaN fails with "returned cost is NaN", anything else
    // dispatches the event.
    bool settle_cost(int event);
    // Records a failure without message of the named phase.
    void require_message(bool ok, bool& result, const char* text);

public:
    // The record, in order: the target, the four settings, the start values, the counts, cost and
    // status (8 bytes each) and the message. A copy clones the target and shares the settings; the
    // run state behind them is written but not copied, so a copy starts it afresh. The parameter
    // lists and the cancel flag are neither written nor copied.
    using self = abc_minimizer_h;
    using members = core::member_list<
        core::member<&self::m_target>, core::member<&self::m_max_iterations>, core::member<&self::m_max_evaluations>,
        core::member<&self::m_report_interval>, core::member<&self::m_raise_on_failure>,
        core::member<&self::m_initial_values, core::copy_rule::none>,
        core::member<&self::m_num_evaluations, core::copy_rule::none>,
        core::member<&self::m_iteration, core::copy_rule::none>, core::member<&self::m_cost, core::copy_rule::none>,
        core::member<&self::m_status, core::copy_rule::none>, core::member<&self::m_message, core::copy_rule::none>>;
};

}  // namespace ulvane::core::optimizer
