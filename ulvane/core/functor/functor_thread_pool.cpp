#include "ulvane/core/functor/functor_thread_pool.h"

#include <cxxabi.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

namespace ulvane::core::functor {

namespace {

// How long a worker that finished its pieces keeps looking for the next job before it sleeps: an
// optimiser's next evaluation or pass usually comes within it, even where the fit works alone
// for a while between them, and then costs no wake-up. After the first twenty microseconds or
// so it yields between looks, so that a busy core goes to whoever needs it.
constexpr std::chrono::microseconds spin_time{200};
constexpr unsigned spin_rounds_before_yield = 16;
constexpr unsigned looks_per_round = 64;

constexpr std::uint64_t piece_mask = 0xffff;

std::uint64_t next_piece(std::uint64_t v) { return v & piece_mask; }
std::uint64_t piece_count(std::uint64_t v) { return (v >> 16) & piece_mask; }

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Counts the forks this process descends from, so that a pool tells cheaply, without asking the
// system for the process id, whether its workers exist here.
std::atomic<std::uint64_t> forks{0};

std::uint64_t fork_generation() {
    static const bool registered = [] {
        pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); });
        return true;
    }();
    (void)registered;
    return forks.load(std::memory_order_relaxed);
}

}  // namespace

// In a forked child the workers are gone: joining them, or destroying the condition variable
// they waited on, would wait forever, so the pool is never destroyed there.
std::shared_ptr<functor_thread_pool> functor_thread_pool::make_with_workers(std::size_t n) {
    return std::shared_ptr<functor_thread_pool>(new functor_thread_pool(n), [](functor_thread_pool* pool) {
        if (pool->made_in_this_process()) delete pool;
    });
}

functor_thread_pool::functor_thread_pool(std::size_t n) : m_fork_generation(fork_generation()) {
    m_workers.reserve(n);
    try {
        for (std::size_t i = 0; i < n; ++i) m_workers.emplace_back([this, i] { run_worker(i + 1); });
    } catch (...) {
        stop_and_join();
        throw;
    }
    while (m_running.load(std::memory_order_acquire) != n) std::this_thread::yield();
}

functor_thread_pool::~functor_thread_pool() { stop_and_join(); }

bool functor_thread_pool::made_in_this_process() const { return m_fork_generation == fork_generation(); }

void functor_thread_pool::stop_and_join() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_condition.notify_all();
    for (auto& worker : m_workers)
        if (worker.joinable()) worker.join();
}

void functor_thread_pool::record_job(double parallel_ns, double serial_ns) {
    constexpr unsigned longest_run = 64;
    if (parallel_ns <= 0.9 * serial_ns) {
        m_declined_run = 0;
        m_declines_left = 0;
        return;
    }
    m_declined_run = m_declined_run == 0 ? 1 : std::min(2 * m_declined_run, longest_run);
    m_declines_left = m_declined_run;
}

bool functor_thread_pool::declines() {
    if (m_declines_left == 0) return false;
    --m_declines_left;
    return true;
}

void functor_thread_pool::run_job(std::size_t pieces, piece_function function, void* context) {
    if (pieces == 0) return;
    if (pieces > max_pieces) throw std::length_error("thread pool: " + std::to_string(pieces) + " pieces in one job");
    m_function = function;
    m_context = context;
    m_done.store(0, std::memory_order_relaxed);
    const std::uint64_t generation = (m_next.load(std::memory_order_relaxed) >> 32) + 1;
    // The first piece is the caller's before the job is published: awake workers could otherwise
    // take every piece before the caller looks, leaving it nothing to time.
    m_next.store(generation << 32 | static_cast<std::uint64_t>(pieces) << 16 | 1);
    if (pieces > 1 && !awake_for(pieces)) wake_one_sleeper();
    try {
        run_piece(0, 0);
        take_pieces(0);
    } catch (abi::__forced_unwind&) {
        // The pieces still waiting are dropped, and those running finish before the stack they
        // read goes away.
        std::uint64_t v = m_next.load(std::memory_order_acquire);
        while (next_piece(v) < piece_count(v) &&
               !m_next.compare_exchange_weak(v, (v & ~piece_mask) | piece_count(v), std::memory_order_acq_rel))
            ;
        m_done.fetch_add(static_cast<std::uint32_t>(piece_count(v) - next_piece(v)), std::memory_order_relaxed);
        wait_until_done(static_cast<std::uint32_t>(pieces));
        throw;
    }
    wait_until_done(static_cast<std::uint32_t>(pieces));
    if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
}

void functor_thread_pool::run_worker(std::size_t participant) {
    m_running.fetch_add(1, std::memory_order_release);
    while (wait_for_piece()) {
        // A worker that finds more pieces waiting than workers awake wakes the next sleeper, so
        // that the caller pays for one wake-up at most and a job that awake workers cover for none.
        const std::uint64_t v = m_next.load(std::memory_order_relaxed);
        if (next_piece(v) < piece_count(v) && !awake_for(piece_count(v) - next_piece(v) + 1)) wake_one_sleeper();
        take_pieces(participant);
    }
}

bool functor_thread_pool::take_pieces(std::size_t participant) {
    bool took = false;
    for (;;) {
        std::uint64_t v = m_next.load(std::memory_order_acquire);
        do {
            if (next_piece(v) >= piece_count(v)) return took;
        } while (!m_next.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire));
        run_piece(static_cast<std::size_t>(next_piece(v)), participant);
        took = true;
    }
}

void functor_thread_pool::run_piece(std::size_t piece, std::size_t participant) {
    const auto record = [&](std::exception_ptr error) {
        const std::lock_guard lock(m_error_mutex);
        if (!m_error || piece < m_error_piece) {
            m_error = std::move(error);
            m_error_piece = piece;
        }
    };
    try {
        m_function(m_context, piece, participant);
    } catch (abi::__forced_unwind&) {
        record(std::make_exception_ptr(std::runtime_error("thread pool: a thread ended during its piece")));
        m_done.fetch_add(1, std::memory_order_release);
        throw;
    } catch (...) {
        record(std::current_exception());
    }
    m_done.fetch_add(1, std::memory_order_release);
}

bool functor_thread_pool::has_waiting_piece() const {
    const std::uint64_t v = m_next.load();
    return next_piece(v) < piece_count(v);
}

bool functor_thread_pool::spin_for_piece() const {
    const auto deadline = std::chrono::steady_clock::now() + spin_time;
    for (unsigned round = 0;; ++round) {
        for (unsigned look = 0; look < looks_per_round; ++look) {
            if (m_stop.load(std::memory_order_relaxed) || has_waiting_piece()) return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (round >= spin_rounds_before_yield) std::this_thread::yield();
    }
}

// A worker woken finds the pieces it was woken for taken, often, where a wake-up is slow: it
// looks for the next job for the spin time all the same, as it would after a piece.
bool functor_thread_pool::wait_for_piece() {
    for (;;) {
        if (spin_for_piece()) return !m_stop.load();
        std::unique_lock lock(m_mutex);
        // Counted before the last look, which the caller's publishing of a job cannot then slip
        // past unseen: either the look finds the job, or the caller counts a sleeper (and wakes
        // one unless the workers awake cover the job).
        const unsigned wake_calls = m_wake_calls;
        m_sleepers.fetch_add(1);
        m_condition.wait(lock, [&] { return m_stop.load() || has_waiting_piece() || m_wake_calls != wake_calls; });
        m_sleepers.fetch_sub(1);
        if (m_stop.load()) return false;
        if (has_waiting_piece()) return true;
    }
}

void functor_thread_pool::wake_one_sleeper() {
    {
        const std::lock_guard lock(m_mutex);
        ++m_wake_calls;
    }
    m_condition.notify_one();
}

void functor_thread_pool::wait_until_done(std::uint32_t pieces) {
    for (unsigned round = 0; m_done.load(std::memory_order_acquire) != pieces; ++round) {
        if (round < spin_rounds_before_yield * looks_per_round) {
            cpu_relax();
        } else if (!made_in_this_process()) {
            for (std::size_t piece = 0; piece < pieces; ++piece) run_piece(piece, 0);
            return;
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace ulvane::core::functor
