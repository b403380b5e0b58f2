#include "ulvane/core/functor/abc_functor_h.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <utility>

#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/evaluation_gate.h"
#include "ulvane/core/functor/evaluation_interrupt.h"
#include "ulvane/core/functor/functor_thread_pool.h"
#include "ulvane/core/functor/interpreter_lock.h"
#include "ulvane/core/functor/node_text.h"
#include "ulvane/core/functor/piece_split.h"
#include "ulvane/core/functor/usable_cores.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::core::functor {

namespace {

constexpr std::size_t cancel_poll_interval = 1024;
constexpr int max_thread_count = 128;

// Set while this thread takes part in a parallel evaluation of a functor of value type T; array
// evaluations of that type then run serially on it.
template <class T>
thread_local bool t_in_parallel_evaluation = false;

template <class T>
class parallel_section {
public:
    parallel_section() : m_previous(std::exchange(t_in_parallel_evaluation<T>, true)) {}
    parallel_section(const parallel_section&) = delete;
    parallel_section& operator=(const parallel_section&) = delete;
    ~parallel_section() { t_in_parallel_evaluation<T> = m_previous; }

private:
    bool m_previous;
};

setting_t make_device_setting() {
    return setting_t::make_string_option("Device", "cpu",
                                         array_t<std::string>::make_from_vector({"cpu", "gpu", "cluster"}), "");
}

setting_t make_endpoint_setting() { return setting_t::make_from_strings("Endpoint", "tcp://127.0.0.1:12345", ""); }

setting_t make_thread_count_setting() {
    return setting_t::make_int_option("Number of Threads",
                                      array_t<int>::make_from_vector({0, 1, 2, 3, 4, 6, 8, 12, 16, 32, 64, 128}), "");
}

// The thread count that "Number of Threads" asks for: 0 means the cores the process may run on,
// at most 128, kept here so that a small evaluation pays no call for it.
std::size_t requested_threads(int setting) {
    static const int usable = static_cast<int>(std::min<std::size_t>(usable_cores(), max_thread_count));
    return static_cast<std::size_t>(std::clamp(setting == 0 ? usable : setting, 1, max_thread_count));
}

// Evaluated first when the time of a point is not known yet, before the rest is split.
constexpr std::size_t cost_sample_points = block_capacity;

using stopwatch = std::chrono::steady_clock;

double nanoseconds_since(stopwatch::time_point start) {
    return std::chrono::duration<double, std::nano>(stopwatch::now() - start).count();
}

std::string message_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return "Unknown exception in worker thread";
    }
}

}  // namespace

template <class F>
abc_functor_h<F>::abc_functor_h()
    : m_device(make_device_setting()),
      m_endpoint(make_endpoint_setting()),
      m_thread_count(make_thread_count_setting()),
      m_applied_thread_count(INT_MIN) {
    apply_evaluation_settings();
}

template <class F>
abc_functor_h<F>::abc_functor_h(std::vector<variable_t> variables) : abc_functor_h() {
    m_variables = std::move(variables);
}

// The list of a stale source (rebuilt on its next use) stays stale in the copy.
template <class F>
abc_functor_h<F>::abc_functor_h(const abc_functor_h& other)
    : interface_type(other),
      m_variables(other.m_variables),
      m_variables_cached(other.m_variables_cached),
      m_reserved_int(other.m_reserved_int),
      m_device(other.m_device),
      m_endpoint(other.m_endpoint),
      m_thread_count(other.m_thread_count),
      m_applied_device(other.m_applied_device),
      m_applied_thread_count(other.m_applied_thread_count) {}

template <class F>
abc_functor_h<F>::~abc_functor_h() = default;

template <class F>
void abc_functor_h<F>::on_state_changed() {
    interface_type::on_state_changed();
    m_variables_cached = false;
    drop_worker_copies();
    m_point_cost.forget();
}

template <class F>
void abc_functor_h<F>::visit_variables(std::function<void(variable_t&)> visitor, bool all) {
    visit_listed_variables(visitor);
    interface_type::visit_variables(std::move(visitor), all);
}

template <class F>
std::vector<variable_t> abc_functor_h<F>::get_variables() {
    // The visit first: a list it finds renamed out of order is sorted again before it is read.
    const std::vector<variable_t> reached = interface_type::get_variables();
    ensure_variables();
    std::vector<variable_t> variables;
    variables.reserve(reached.size());
    const auto unlisted = [&](const variable_t& variable) {
        return std::none_of(variables.begin(), variables.end(),
                            [&](const variable_t& v) { return v.same_as(variable); });
    };
    for (const variable_t& variable : m_variables)
        if (variable.visible() && unlisted(variable)) variables.push_back(variable);
    for (const variable_t& variable : reached)
        if (unlisted(variable)) variables.push_back(variable);
    return variables;
}

template <class F>
void abc_functor_h<F>::visit_listed_variables(const std::function<void(variable_t&)>& visitor) {
    ensure_variables();
    bool replaced = false;
    for (variable_t& variable : m_variables) {
        const double* cell = variable.identity();
        visitor(variable);
        replaced = replaced || variable.identity() != cell;
    }
    const auto by_name = [](const variable_t& a, const variable_t& b) { return a.name() < b.name(); };
    if (replaced || !std::is_sorted(m_variables.begin(), m_variables.end(), by_name)) {
        // Two entries may now share a cell, and the names their order: keep the first of each
        // cell and rebuild the list on its next use.
        std::vector<variable_t> distinct;
        distinct.reserve(m_variables.size());
        for (const variable_t& variable : m_variables)
            if (std::none_of(distinct.begin(), distinct.end(),
                             [&](const variable_t& d) { return d.same_as(variable); }))
                distinct.push_back(variable);
        m_variables = std::move(distinct);
        m_variables_cached = false;
        this->invalidate_counts();
    }
}

template <class F>
void abc_functor_h<F>::ensure_variables() {
    if (!m_variables_cached) rebuild_variables({});
}

template <class F>
void abc_functor_h<F>::rebuild_variables(const std::vector<variable_t>& exclude) {
    collect_variables(exclude);
    // Stable, so that variables of equal names keep their order in every copy of the functor.
    std::stable_sort(m_variables.begin(), m_variables.end(),
                     [](const variable_t& a, const variable_t& b) { return a.name() < b.name(); });
    m_variables_cached = true;
}

template <class F>
void abc_functor_h<F>::update_variables(std::vector<variable_t> exclude) {
    if (!m_variables_cached) rebuild_variables(exclude);
}

template <class F>
void abc_functor_h<F>::collect_variables(const std::vector<variable_t>& exclude) {
    const auto listed = [](const std::vector<variable_t>& list, const variable_t& variable) {
        return std::any_of(list.begin(), list.end(), [&](const variable_t& v) { return v.same_as(variable); });
    };
    // The members heard: a relay that stands for a list of children answers for all of them.
    this->iterate_dependencies(
        [&](entity_interface_type* child) {
            for (const variable_t& variable : child->get_variables())
                if (variable.cell() && variable.visible() && !listed(exclude, variable) &&
                    !listed(m_variables, variable))
                    m_variables.push_back(variable);
        },
        1);
}

// The list is the replacements, entry for entry, not one collected again: the points of an array
// evaluation hold one value per entry of the original's list, and a member the copy shares with
// its original keeps its cells, which a collected list would have beside the replacements.
template <class F>
void abc_functor_h<F>::detach_variables() {
    ensure_variables();
    const std::vector<variable_t> shared = m_variables;
    std::vector<variable_t> detached;
    detached.reserve(shared.size());
    for (const variable_t& variable : shared) {
        detached.emplace_back(variable.name());
        this->replace_variable(variable, detached.back());
    }
    m_variables = std::move(detached);
    m_variables_cached = true;
}

template <class F>
typename abc_functor_h<F>::value_type abc_functor_h<F>::evaluate_point(std::size_t& position, const double* values) {
    for (const variable_t& variable : m_variables) variable.set_value(values[position++]);
    return evaluate();
}

template <class F>
typename abc_functor_h<F>::value_type abc_functor_h<F>::evaluate_from(std::size_t& position, const double* values) {
    ensure_variables();
    return evaluate_point(position, values);
}

template <class F>
typename abc_functor_h<F>::value_type abc_functor_h<F>::evaluate_with(const std::vector<double>& arguments) {
    ensure_variables();
    if (arguments.size() != m_variables.size())
        throw_ulvane_exc("number of variables doesn't match to number of arguments");
    std::size_t position = 0;
    return evaluate_point(position, arguments.data());
}

template <class F>
typename abc_functor_h<F>::value_type abc_functor_h<F>::evaluate() {
    return value_type();
}

template <class F>
void abc_functor_h<F>::evaluate_array(const array_t<double>& coordinates, array_t<value_type>& out, bool cancellable) {
    ensure_variables();
    const std::size_t n = m_variables.size();
    const std::size_t c = coordinates.size();
    if (n > 0 && c % n != 0)
        throw_ulvane_exc("Functor: mismatch between coordinates array length and functor number of variables");
    if ((n > 0 ? c / n : c) != out.size()) throw_ulvane_exc("Functor: input and output arrays length mismatch");
    evaluate_points(c, c ? coordinates.data() : nullptr, out.empty() ? nullptr : out.data(), cancellable);
}

// The point stride is the length of the variable list, which `evaluate_from` consumes per point.
template <class F>
void abc_functor_h<F>::evaluate_points(std::size_t coordinate_count, const double* coordinates, value_type* out,
                                       bool cancellable) {
    ensure_variables();
    const std::size_t n = m_variables.size();
    // The columns of the usual few variables stay off the heap.
    constexpr std::size_t few = 8;
    const double* few_columns[few] = {};
    std::vector<const double*> many_columns(n > few ? n : 0);
    const double** columns = n > few ? many_columns.data() : few_columns;
    // No points may come without coordinates, and a null pointer takes no offset.
    if (coordinates)
        for (std::size_t j = 0; j < n; ++j) columns[j] = coordinates + j;
    evaluate_columns(n > 0 ? coordinate_count / n : coordinate_count, {columns, n, 0}, out, cancellable);
}

// A functor without variables has one value: with more than one thread and two points per
// thread it is evaluated once, with the interpreter lock released as for any parallel
// evaluation. Otherwise the work decides: a first few points are timed when the time of a point
// is not known, on one thread as on several, and the rest goes to the pool when it reaches the
// threshold, the higher one when a worker would have to be woken or the pool made, unless the
// pool declines after jobs that did not pay (a crowded machine). From two points per thread on, a
// cancellable evaluation reads the flag first, as it did when that many points always went to the
// pool. A caller that holds the interpreter lock releases it for the whole evaluation once the
// work repays that: from the second call on, however few the points, by the time of a point
// that the first measured.
template <class F>
void abc_functor_h<F>::evaluate_columns(std::size_t points, const coordinate_columns& coordinates, value_type* out,
                                        bool cancellable) {
    const std::size_t threads = requested_threads(m_thread_count.get_int_value());
    ensure_variables();
    if (t_in_parallel_evaluation<value_type>) {
        evaluate_serial(points, coordinates, out, cancellable);
        return;
    }
    const evaluation_gate_entry gate;
    if (threads > 1 && m_variables.empty()) {
        if (points < 2 * threads)
            evaluate_serial(points, coordinates, out, cancellable);
        else
            run_without_interpreter_lock([&] { std::fill_n(out, points, evaluate()); });
        return;
    }
    if (threads > 1 && cancellable && points >= 2 * threads) throw_if_cancelled();
    if (gate.holds_interpreter_lock() && release_pays(points)) {
        evaluate_released(points, coordinates, out, cancellable, threads);
    } else {
        const std::size_t sampled = sample_point_cost(*this, points, coordinates, out);
        const std::size_t first_piece = evaluate_rest(*this, sampled, points, coordinates, out, cancellable, threads);
        // The cells get the last point of the first piece, which the sample was when there was one.
        if (first_piece > 0 && sampled == 0) set_cell_values(point_values(coordinates, first_piece - 1));
    }
}

// Without a measured time of a point, more points than a sample make the release pay.
template <class F>
bool abc_functor_h<F>::release_pays(std::size_t points) const {
    if (!m_point_cost.known()) return points > cost_sample_points;
    return static_cast<double>(points) * m_point_cost.ns_per_point() >= parallel_work_threshold_ns;
}

// Other Python threads may read and write the variables' cells meanwhile, so the points run on
// the first worker copy (and the pool's copies), which starts from the functor's cells and leaves
// in them, once the lock is back, what an evaluation on the functor itself would have left.
template <class F>
void abc_functor_h<F>::evaluate_released(std::size_t points, const coordinate_columns& coordinates, value_type* out,
                                         bool cancellable, std::size_t threads) {
    std::vector<double> cells = cell_values();
    run_without_interpreter_lock([&] {
        prepare_worker_copies(threads);
        const auto copies = shared_worker_copies();
        auto& own = static_cast<abc_functor_h&>(*copies->front().get_shared());
        own.set_cell_values(cells);
        if (cancellable && m_cancelled) own.cancel();
        const std::size_t sampled = sample_point_cost(own, points, coordinates, out);
        const std::vector<double> sampled_cells = sampled > 0 ? own.cell_values() : std::vector<double>();
        const std::size_t first_piece = evaluate_rest(own, sampled, points, coordinates, out, cancellable, threads);
        if (first_piece == 0)
            cells = own.cell_values();
        else if (sampled > 0)
            cells = sampled_cells;
        else
            cells = point_values(coordinates, first_piece - 1);
    });
    set_cell_values(cells);
}

template <class F>
std::vector<double> abc_functor_h<F>::cell_values() const {
    std::vector<double> values(m_variables.size());
    for (std::size_t j = 0; j < values.size(); ++j) values[j] = m_variables[j].value();
    return values;
}

// The coordinates of point i, one a variable.
template <class F>
std::vector<double> abc_functor_h<F>::point_values(const coordinate_columns& coordinates, std::size_t i) const {
    std::vector<double> values(m_variables.size());
    for (std::size_t j = 0; j < values.size(); ++j) values[j] = coordinates.value(j, i);
    return values;
}

// A copy's list holds the same entries as its functor's, one for one.
template <class F>
void abc_functor_h<F>::set_cell_values(const std::vector<double>& values) {
    for (std::size_t j = 0; j < std::min(values.size(), m_variables.size()); ++j) m_variables[j].set_value(values[j]);
}

// Evaluated on `own` (the functor, or its first worker copy) when the time of a point is not known:
// the first half of the sample warms the nodes' buffers and caches, the second is timed, however
// few the points, so that the cold start of a first call of a few cheap points is not taken for
// their cost. Answers the points sampled. The sample, shorter than the span between two cancel
// polls, reads no flag: the rest makes the polls that one serial run over all the points would
// make.
template <class F>
std::size_t abc_functor_h<F>::sample_point_cost(abc_functor_h& own, std::size_t points,
                                                const coordinate_columns& coordinates, value_type* out) {
    static_assert(cost_sample_points < cancel_poll_interval);
    if (m_point_cost.known()) return 0;
    const std::size_t sampled = std::min(points, cost_sample_points);
    const std::size_t warming = sampled / 2;
    if (warming > 0) own.evaluate_serial(warming, coordinates, out, false);
    evaluate_timed(own, sampled - warming, coordinates.from(warming), out + warming, false);
    return sampled;
}

// The points after the sample: in pieces on the pool when their work pays for it, else on `own`.
// Answers the size of the first piece of a parallel evaluation, 0 for one on `own`.
template <class F>
std::size_t abc_functor_h<F>::evaluate_rest(abc_functor_h& own, std::size_t sampled, std::size_t points,
                                            const coordinate_columns& coordinates, value_type* out, bool cancellable,
                                            std::size_t threads) {
    const std::size_t rest = points - sampled;
    if (rest == 0) {
        if (cancellable) own.poll_cancel();
        return 0;
    }
    const double work = static_cast<double>(rest) * m_point_cost.ns_per_point();
    double threshold = parallel_work_threshold_ns;
    if (threads > 1) {
        const piece_split split = split_into_pieces(rest, threads, m_point_cost.ns_per_point());
        const bool awake =
            m_thread_pool && m_thread_pool->made_in_this_process() && m_thread_pool->awake_for(split.count());
        threshold = awake ? parallel_work_threshold_ns : sleeping_pool_work_threshold_ns;
        // Only a job for awake workers, with the pool and the copies made, tells what the pool pays.
        bool ready = awake && m_thread_pool->worker_count() == threads - 1;
        if (ready) {
            const auto copies = shared_worker_copies();
            ready = copies && copies->size() == threads;
        }
        bool parallel = work >= threshold && split.count() > 1;
        if (parallel && ready) parallel = !m_thread_pool->declines();
        if (parallel) {
            const auto start = stopwatch::now();
            evaluate_parallel(split, coordinates.from(sampled), out + sampled, cancellable, threads);
            if (ready) m_thread_pool->record_job(nanoseconds_since(start), work);
            return split.size(0);
        }
    }
    if (m_point_cost.wants_timing(work, threshold))
        evaluate_timed(own, rest, coordinates.from(sampled), out + sampled, cancellable, sampled);
    else
        own.evaluate_serial(rest, coordinates.from(sampled), out + sampled, cancellable, sampled);
    return 0;
}

// In a forked child the pool's workers are gone, and the copies may have been theirs.
template <class F>
void abc_functor_h<F>::prepare_pool(std::size_t threads) {
    if (m_thread_pool && !m_thread_pool->made_in_this_process()) {
        m_thread_pool.reset();
        drop_worker_copies();
    }
    prepare_worker_copies(threads);
    if (!m_thread_pool || m_thread_pool->worker_count() != threads - 1) {
        m_thread_pool.reset();
        m_thread_pool = functor_thread_pool::make_with_workers(threads - 1);
    }
}

template <class F>
void abc_functor_h<F>::evaluate_timed(abc_functor_h& own, std::size_t points, const coordinate_columns& coordinates,
                                      value_type* out, bool cancellable, std::size_t before) {
    const auto start = stopwatch::now();
    own.evaluate_serial(points, coordinates, out, cancellable, before);
    m_point_cost.record(points, nanoseconds_since(start));
}

template <class F>
void abc_functor_h<F>::throw_if_cancelled() const {
    if (m_cancelled.load(std::memory_order_relaxed)) throw_ulvane_exc("Functor evaluation cancelled");
}

// The calling thread's interrupt check first: when it stops the evaluation it has cancelled it.
template <class F>
void abc_functor_h<F>::poll_cancel() const {
    if (evaluation_interrupt_scope::poll()) throw_ulvane_exc("Functor evaluation cancelled");
    throw_if_cancelled();
}

template <class F>
void abc_functor_h<F>::evaluate_serial(std::size_t points, const coordinate_columns& coordinates, value_type* out,
                                       bool cancellable, std::size_t before) {
    ensure_variables();
    // The flag is read before the points 1023, 2047, ... of the evaluation and at the end; the
    // blocks are cut there.
    std::size_t poll_at = cancel_poll_interval - 1 - before % cancel_poll_interval;
    for (std::size_t first = 0; first < points;) {
        if (first == poll_at) {
            if (cancellable) poll_cancel();
            poll_at += cancel_poll_interval;
        }
        const std::size_t count = std::min({block_capacity, points - first, poll_at - first});
        evaluate_coordinate_block(coordinates, first, count, out + first);
        first += count;
    }
    if (cancellable) poll_cancel();
}

template <class F>
bool abc_functor_h<F>::evaluate_in_place(const coordinate_columns&, std::size_t, std::size_t, value_type*) {
    return false;
}

template <class F>
void abc_functor_h<F>::evaluate_coordinate_block(const coordinate_columns& coordinates, std::size_t first,
                                                 std::size_t count, value_type* out) {
    if (evaluate_in_place(coordinates, first, count, out)) return;
    const std::size_t n = m_variables.size();
    if (!m_block_columns || m_block_column_pointers.size() != n) {
        m_block_columns = std::make_unique<double[]>(std::max<std::size_t>(n, 1) * block_capacity);
        m_block_column_pointers.resize(n);
    }
    const std::size_t padded = (count + block_lanes - 1) / block_lanes * block_lanes;
    const bool in_place = coordinates.stride == 1 && padded == count;
    for (std::size_t j = 0; j < n; ++j) {
        if (in_place) {
            m_block_column_pointers[j] = coordinates.columns[j] + coordinates.first + first;
            continue;
        }
        double* column = m_block_columns.get() + j * block_capacity;
        for (std::size_t k = 0; k < count; ++k) column[k] = coordinates.value(j, first + k);
        std::fill(column + count, column + padded, column[count - 1]);
        m_block_column_pointers[j] = column;
    }
    const evaluation_block block{padded, m_variables.data(), m_block_column_pointers.data(), n};
    if (padded == count) {
        evaluate_block(block, out);
        return;
    }
    value_type* values = m_block_out.get();
    evaluate_block(block, values);
    std::copy_n(values, count, out);
}

template <class F>
void abc_functor_h<F>::evaluate_block(const evaluation_block& block, value_type* out) {
    for (std::size_t k = 0; k < block.size; ++k) {
        block.set_point(k);
        out[k] = evaluate();
    }
}

// The pieces run with the interpreter lock released, each thread on a private copy, so that no
// other functor on the same variables sees their cells change meanwhile.
template <class F>
void abc_functor_h<F>::evaluate_parallel(const piece_split& split, const coordinate_columns& coordinates,
                                         value_type* out, bool cancellable, std::size_t threads) {
    run_without_interpreter_lock([&] { evaluate_pieces(split, coordinates, out, cancellable, threads); });
}

// The calling thread times its own pieces into the estimate of the time of a point.
template <class F>
void abc_functor_h<F>::evaluate_pieces(const piece_split& split, const coordinate_columns& coordinates, value_type* out,
                                       bool cancellable, std::size_t threads) {
    // Without cancellation every point is evaluated, whatever the flag says, as the serial path does.
    if (cancellable) throw_if_cancelled();
    prepare_pool(threads);
    const std::shared_ptr<const std::vector<F>> copies = shared_worker_copies();
    double own_ns = 0;
    std::size_t own_points = 0;
    auto piece = [&](std::size_t i, std::size_t participant) {
        const parallel_section<value_type> section;
        auto& copy = static_cast<abc_functor_h&>(*(*copies)[participant].get_shared());
        if (cancellable) copy.throw_if_cancelled();
        const std::size_t first = split.first(i);
        const auto start = participant == 0 ? stopwatch::now() : stopwatch::time_point();
        copy.evaluate_serial(split.size(i), coordinates.from(first), out + first, cancellable);
        if (participant == 0) {
            own_ns += nanoseconds_since(start);
            own_points += split.size(i);
        }
    };
    try {
        m_thread_pool->run(split.count(), piece);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        throw_ulvane_exc(message_of(std::current_exception()));
    }
    m_point_cost.record(own_points, own_ns);
}

template <class F>
void abc_functor_h<F>::prepare_worker_copies(std::size_t thread_count) {
    if (const auto current = shared_worker_copies(); current && current->size() == thread_count) return;
    drop_worker_copies();
    auto copies = std::make_shared<std::vector<F>>();
    copies->reserve(thread_count);
    for (std::size_t i = 0; i < thread_count; ++i) {
        F copy(std::unique_ptr<interface_type>(this->clone()));
        copy.get_shared()->detach_variables();
        copies->push_back(std::move(copy));
    }
    const std::lock_guard lock(m_worker_copies_mutex);
    m_worker_copies = std::move(copies);
}

// The list is released outside the lock: destroying the copies may take it on their own side.
template <class F>
void abc_functor_h<F>::drop_worker_copies() {
    std::shared_ptr<const std::vector<F>> dropped;
    const std::lock_guard lock(m_worker_copies_mutex);
    dropped.swap(m_worker_copies);
}

template <class F>
std::shared_ptr<const std::vector<F>> abc_functor_h<F>::shared_worker_copies() const {
    const std::lock_guard lock(m_worker_copies_mutex);
    return m_worker_copies;
}

template <class F>
std::vector<F> abc_functor_h<F>::worker_copies() const {
    const std::lock_guard lock(m_worker_copies_mutex);
    return m_worker_copies ? *m_worker_copies : std::vector<F>();
}

// A worker copy that fails is passed over: the others still hear of it.
template <class F>
void abc_functor_h<F>::set_cancelled(bool cancelled) {
    m_cancelled = cancelled;
    const std::lock_guard lock(m_worker_copies_mutex);
    if (!m_worker_copies) return;
    for (const F& copy : *m_worker_copies) {
        try {
            if (cancelled)
                copy.get_shared()->cancel();
            else
                copy.get_shared()->clear_cancel();
        } catch (...) {
        }
    }
}

template <class F>
void abc_functor_h<F>::cancel() {
    set_cancelled(true);
}

template <class F>
void abc_functor_h<F>::clear_cancel() {
    set_cancelled(false);
}

template <class F>
int abc_functor_h<F>::get_num_threads() const {
    return m_thread_count.get_int_value();
}

template <class F>
void abc_functor_h<F>::set_num_threads(int count) {
    m_thread_count.getp()->set_value(count, false);
    apply_evaluation_settings();
}

template <class F>
std::string abc_functor_h<F>::get_formula() const {
    return "<unknown>";
}

template <class F>
std::string abc_functor_h<F>::get_device() const {
    return m_device.get_string_value();
}

template <class F>
std::string abc_functor_h<F>::get_endpoint() const {
    return m_endpoint.get_string_value();
}

template <class F>
void abc_functor_h<F>::set_endpoint(std::string endpoint) {
    m_endpoint.set_string_value(std::move(endpoint));
}

template <class F>
void abc_functor_h<F>::set_device(std::string device) {
    std::string previous = get_device();
    m_device.set_string_value(std::move(device));
    try {
        check_device();
    } catch (...) {
        m_device.set_string_value(std::move(previous));
        throw;
    }
    apply_evaluation_settings();
}

template <class F>
void abc_functor_h<F>::emit_gpu_code(std::ostream&, gpu_codegen_context_t&) const {
    throw_no_gpu_code();
}

// A device is remembered as applied only once it has passed the check.
template <class F>
void abc_functor_h<F>::apply_evaluation_settings() {
    const std::string device = m_device.get_string_value();
    if (device != m_applied_device) {
        check_device();
        m_applied_device = device;
    }
    const int count = m_thread_count.get_int_value();
    if (count != m_applied_thread_count) {
        m_applied_thread_count = count;
        drop_worker_copies();
        m_thread_pool.reset();
    }
}

template <class F>
void abc_functor_h<F>::check_device() const {
    const std::string device = m_device.get_string_value();
    if (device == "cpu") return;
    if (device == "gpu")
        throw_ulvane_exc(
            "GPU JIT is not enabled in this build (compile with ULVANE_WITH_GPU_JIT; CUDA is loaded at runtime)");
    if (device == "cluster" && m_endpoint.get_string_value().empty())
        throw_ulvane_exc("cluster device requires a non-empty endpoint (e.g. \"tcp://host:port\")");
    throw_ulvane_exc("Invalid device: " + device);
}

template <class F>
void abc_functor_h<F>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_base_part<interface_type>(ar, *this);
    serialization::save_vector(ar, m_variables);
    serialization::save_value(ar, m_variables_cached);
    serialization::save_setting_t(ar, m_thread_count);
    serialization::save_value(ar, m_reserved_int);
    serialization::save_setting_t(ar, m_device);
    serialization::save_setting_t(ar, m_endpoint);
}

template <class F>
void abc_functor_h<F>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_base_part<interface_type>(ar, *this);
    serialization::load_vector(ar, m_variables);
    m_variables_cached = serialization::load_value<std::uint8_t>(ar) != 0;
    serialization::load_setting_t(ar, m_thread_count);
    serialization::load_value(ar, m_reserved_int);
    serialization::load_setting_t(ar, m_device);
    serialization::load_setting_t(ar, m_endpoint);
    m_applied_device.clear();
    m_applied_thread_count = INT_MIN;
    apply_evaluation_settings();
}

template class abc_functor_h<functor_t<double>>;
template class abc_functor_h<functor_t<std::complex<double>>>;
template class abc_functor_h<functor_t<bool>>;

}  // namespace ulvane::core::functor
