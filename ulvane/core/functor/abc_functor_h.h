#pragma once

#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_i.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/piece_split.h"

namespace ulvane::core::functor {

// The base of every functor implementation over the handle type F = functor_t<T>. It implements
// the whole interface but the node's own value, text and copy: the variable list (collected from
// the members, one per value cell, hidden ones skipped, sorted by name in byte order), the
// evaluation settings "Device", "Endpoint" and "Number of Threads", the cancel flag, array
// evaluation (serial, or in pieces that the calling thread and the workers of a pool of its own
// take in turn, each thread on a private deep copy of the functor), and its own part of the
// archive.
//
// Nodes derive it and override `evaluate`, `get_formula`, `emit_gpu_code`, `clone`,
// `iterate_children`, `save` and `load`. A node's copy constructor runs this one first, then
// deep-copies its functor operands (functor_t's deep_copy constructor); its save and load write
// and read this base's versioned part first (serialization::save_base_part).
//
// One caller evaluates an implementation at a time, and its settings are not changed while it
// evaluates; `cancel` may come from any thread.
template <class F>
class abc_functor_h : public abc_functor_i<typename F::value_type, variable_t> {
public:
    using functor_type = F;
    using value_type = typename F::value_type;
    using interface_type = abc_functor_i<value_type, variable_t>;
    using typename interface_type::entity_interface_type;

    // "Name" and "Notes", then "Device" ("cpu"), "Endpoint" and "Number of Threads" (0: one thread
    // per core that the process may run on, usable_cores.h), applied; an empty variable list, built
    // on first use.
    abc_functor_h();
    // As the default, with this variable list taken over unchanged; the first use completes and
    // sorts it.
    explicit abc_functor_h(std::vector<variable_t> variables);
    // Copies the variable list (the copies share value cells) and the applied values; shares the
    // "Name", "Notes" and evaluation settings; no worker copies, no pool, cancel flag clear.
    abc_functor_h(const abc_functor_h& other);
    abc_functor_h& operator=(const abc_functor_h&) = delete;
    ~abc_functor_h() override;

    abc_functor_h* clone() const override = 0;

    // The constrained entity's reaction, then the variable list is stale and the worker copies
    // and the measured time of a point are dropped, so that no later parallel evaluation runs on
    // a copy of the old structure or is chosen by the old one's cost.
    void on_state_changed() override;
    // The own list (built first), then the members' variables as the entity base visits them. A
    // visit that renames or replaces entries (replace_variable) leaves the list to be rebuilt.
    void visit_variables(std::function<void(variable_t&)> visitor, bool all) override;
    // The visible entries of the own list, in the order in which a point's coordinates fill them,
    // then whatever else the visit reaches, first seen: a node that visits a variable of its own
    // ahead of the list still reports the order it reads.
    std::vector<variable_t> get_variables() override;
    // Class version of abc_functor_i<T, variable_t> (first time), the constrained-entity part, the
    // variable list, its built flag, "Number of Threads", the reserved int32, "Device", "Endpoint".
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    // The same fields, then the loaded settings are applied afresh.
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

    // Checks the lengths: coordinates a multiple of n (the length of the variable list) and n
    // values per output element, or one per output element without variables.
    void evaluate_array(const array_t<double>& coordinates, array_t<value_type>& out, bool cancellable) override;
    // Parallel with more than one thread when the work (points times the measured time of a
    // point) reaches the threshold of piece_split.h, unless this thread already takes part in a
    // parallel evaluation of this value type; serial otherwise.
    void evaluate_points(std::size_t coordinate_count, const double* coordinates, value_type* out,
                         bool cancellable) override;
    // The same choice of serial or parallel; the blocks read columns of stride 1 in place. A caller
    // that holds the interpreter lock (a Python thread) releases it for the whole evaluation once
    // its work repays that, by the time of a point that the first evaluation measures on one
    // thread as on several, and the points then run on worker copies, whose cells no other thread
    // sees; it holds an evaluation_gate_entry meanwhile.
    void evaluate_columns(std::size_t points, const coordinate_columns& coordinates, value_type* out,
                          bool cancellable) override;
    value_type evaluate_with(const std::vector<double>& arguments) override;
    // Final: array evaluation loads its points the same way.
    value_type evaluate_from(std::size_t& position, const double* values) final;
    // T(): 0.0, complex 0 or false.
    value_type evaluate() override;
    // Point by point: sets the listed variables, then `evaluate`. Array evaluation goes through
    // it, a block of points at a time; nodes that compute their value as vectors override it.
    void evaluate_block(const evaluation_block& block, value_type* out) override;
    // Builds the list, skipping `exclude`, unless it is built.
    void update_variables(std::vector<variable_t> exclude) override;
    // Gives every listed variable a new cell of its own (same name, 0.0, visible) through
    // replace_variable; the list is then the new variables in the same order.
    void detach_variables() override;
    // Sets (clears) the own flag, then that of every worker copy.
    void cancel() override;
    void clear_cancel() override;
    int get_num_threads() const override;
    // Through the option setting (its message for a count it does not offer), then applied.
    void set_num_threads(int count) override;
    // "<unknown>".
    std::string get_formula() const override;
    std::string get_device() const override;
    std::string get_endpoint() const override;
    void set_endpoint(std::string endpoint) override;
    // Through the option setting, then checked and applied; a refused device leaves the setting
    // as it was.
    void set_device(std::string device) override;
    // Refuses: "GPU JIT: this functor type does not support CUDA codegen yet".
    void emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const override;
    void collect_variables(const std::vector<variable_t>& exclude) override;

    // Observers of the parallel evaluation's state, the pool and the worker copies in use; the pool
    // and the estimate are read on the evaluating thread only.
    std::shared_ptr<const functor_thread_pool> thread_pool() const { return m_thread_pool; }
    // The pool for other jobs of the evaluating thread between its evaluations (a fit's passes
    // over its residuals), the one caller the pool serves.
    std::shared_ptr<functor_thread_pool> thread_pool() { return m_thread_pool; }
    std::vector<F> worker_copies() const;
    // The measured time of a point, by which the next array evaluation chooses and splits.
    const point_cost_estimate& point_cost() const { return m_point_cost; }

protected:
    // The variable list as it stands. A wrapped functor's list is built; a rebuild appends and
    // reorders, and keeps the first entry of each value cell.
    const std::vector<variable_t>& variable_list() const { return m_variables; }
    // The first part of `visit_variables`: the own list (built first), then its bookkeeping of
    // renamed or replaced entries. Nodes that visit their members in their own way call it first.
    void visit_listed_variables(const std::function<void(variable_t&)>& visitor);
    // Points [first, first + count) of the coordinates (count <= block_capacity, the value of list
    // entry j in coordinates.columns[j]), by a node that reads them where they lie: true once out
    // holds their values. False (this base) has them copied into a block's columns for
    // `evaluate_block`.
    virtual bool evaluate_in_place(const coordinate_columns& coordinates, std::size_t first, std::size_t count,
                                   value_type* out);

private:
    void ensure_variables();
    void rebuild_variables(const std::vector<variable_t>& exclude);
    value_type evaluate_point(std::size_t& position, const double* values);
    // `before`: the points of the same evaluation that this thread evaluated ahead of these, which
    // the cancel polls count on from.
    void evaluate_serial(std::size_t points, const coordinate_columns& coordinates, value_type* out, bool cancellable,
                         std::size_t before = 0);
    // The same on `own` (this functor or a worker copy), timed into this one's estimate of the time of a point.
    void evaluate_timed(abc_functor_h& own, std::size_t points, const coordinate_columns& coordinates, value_type* out,
                        bool cancellable, std::size_t before = 0);
    bool release_pays(std::size_t points) const;
    // The whole evaluation with the interpreter lock released, on worker copies.
    void evaluate_released(std::size_t points, const coordinate_columns& coordinates, value_type* out, bool cancellable,
                           std::size_t thread_count);
    std::size_t sample_point_cost(abc_functor_h& own, std::size_t points, const coordinate_columns& coordinates,
                                  value_type* out);
    std::size_t evaluate_rest(abc_functor_h& own, std::size_t sampled, std::size_t points,
                              const coordinate_columns& coordinates, value_type* out, bool cancellable,
                              std::size_t thread_count);
    std::vector<double> cell_values() const;
    std::vector<double> point_values(const coordinate_columns& coordinates, std::size_t i) const;
    void set_cell_values(const std::vector<double>& values);
    // Points [first, first + count) of the coordinates, count <= block_capacity, padded to whole
    // lanes with copies of the last point; whole blocks of columns of stride 1 are read in place.
    void evaluate_coordinate_block(const coordinate_columns& coordinates, std::size_t first, std::size_t count,
                                   value_type* out);
    // The pool and the worker copies for thread_count threads, made or remade as needed.
    void prepare_pool(std::size_t thread_count);
    void evaluate_parallel(const piece_split& split, const coordinate_columns& coordinates, value_type* out,
                           bool cancellable, std::size_t thread_count);
    void evaluate_pieces(const piece_split& split, const coordinate_columns& coordinates, value_type* out,
                         bool cancellable, std::size_t thread_count);
    void prepare_worker_copies(std::size_t thread_count);
    void drop_worker_copies();
    // The copies as they are now, which stay alive for the caller whatever drops them meanwhile.
    std::shared_ptr<const std::vector<F>> shared_worker_copies() const;
    void set_cancelled(bool cancelled);
    void throw_if_cancelled() const;
    // At a cancel poll: the calling thread's interrupt check, then the flag.
    void poll_cancel() const;
    void apply_evaluation_settings();
    void check_device() const;

    std::vector<variable_t> m_variables;
    bool m_variables_cached = false;
    std::atomic<bool> m_cancelled{false};
    std::int32_t m_reserved_int = 3;
    setting_t m_device;
    setting_t m_endpoint;
    setting_t m_thread_count;
    std::string m_applied_device;
    std::int32_t m_applied_thread_count;
    // Guards the list against `cancel` from another thread while the evaluating thread changes it.
    mutable std::mutex m_worker_copies_mutex;
    // One per thread of a parallel evaluation, the calling thread's first; an evaluation holds
    // the list it runs on, whatever happens to the member meanwhile.
    std::shared_ptr<const std::vector<F>> m_worker_copies;
    std::shared_ptr<functor_thread_pool> m_thread_pool;
    point_cost_estimate m_point_cost;
    // Scratch of the block evaluation, made on first use; copies start without.
    std::unique_ptr<double[]> m_block_columns;
    std::vector<const double*> m_block_column_pointers;
    block_buffer<value_type> m_block_out;
};

extern template class abc_functor_h<functor_t<double>>;
extern template class abc_functor_h<functor_t<std::complex<double>>>;
extern template class abc_functor_h<functor_t<bool>>;

}  // namespace ulvane::core::functor
