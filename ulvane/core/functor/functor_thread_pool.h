#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace ulvane::core::functor {

// The worker threads of one functor implementation's parallel evaluations. A job is a number of
// pieces that the calling thread and the workers take one at a time from a shared counter, so a
// participant slowed down by a shared core holds up only the piece it is on. One job runs at a
// time, started by one caller. Between jobs a worker spins for a short while, then sleeps on the
// pool's mutex and condition variable; the destructor stops and joins the workers.
class functor_thread_pool {
public:
    // The most pieces one job may have.
    static constexpr std::size_t max_pieces = 0xffff;

    // Starts n workers and returns once each is running, so that no thread is half started when
    // the process forks (a child would inherit the locks it held). When a thread cannot be started, those already
    // started are stopped and joined, and the std::system_error leaves. The pool is destroyed with its last owner,
    // unless that happens in a forked child.
    static std::shared_ptr<functor_thread_pool> make_with_workers(std::size_t n);

    explicit functor_thread_pool(std::size_t n);
    functor_thread_pool(const functor_thread_pool&) = delete;
    functor_thread_pool& operator=(const functor_thread_pool&) = delete;
    ~functor_thread_pool();

    std::size_t worker_count() const { return m_workers.size(); }
    // Whether a worker sleeps; a job pays for waking one only where awake_for says the workers
    // awake do not cover it.
    bool has_sleepers() const { return m_sleepers.load(std::memory_order_relaxed) > 0; }
    // Whether a job of `pieces` pieces finds a worker awake for each piece but the caller's, or
    // every worker awake: it then waits for no wake-up.
    bool awake_for(std::size_t pieces) const {
        const std::size_t sleepers = static_cast<std::size_t>(m_sleepers.load(std::memory_order_relaxed));
        return worker_count() - std::min(sleepers, worker_count()) + 1 >= std::min(pieces, worker_count() + 1);
    }

    // The caller's record of whether its jobs pay, so that a machine too crowded for the pool
    // is learnt: a job that took more than nine tenths of the time the caller alone would have
    // taken makes the pool decline the next 1, 2, 4, ... (at most 64) jobs, one more loss in a
    // row doubling that; a job that paid ends it. Used by the calling thread only.
    void record_job(double parallel_ns, double serial_ns);
    // True while jobs are declined, each call counting one.
    bool declines();
    // The same without counting one: for other work of the caller, which a crowded machine
    // also keeps on the calling thread while the record says the pool does not pay.
    bool declining() const { return m_declines_left > 0; }

    // False in a child process forked after the pool was made, where its workers do not exist:
    // such a pool can run nothing, and one made by make_with_workers is left behind unjoined
    // when its last owner lets go of it.
    bool made_in_this_process() const;

    // Calls piece(i, participant) once for every i < pieces (at most max_pieces), each on the
    // participant that took it: the calling thread is participant 0 and always runs piece 0,
    // worker w is participant w + 1.
    // Returns when every piece has run; then what the lowest-numbered failed piece threw leaves.
    template <class Piece>
    void run(std::size_t pieces, Piece& piece) {
        static_assert(!std::is_const_v<Piece>);
        run_job(
            pieces,
            [](void* context, std::size_t i, std::size_t participant) {
                (*static_cast<Piece*>(context))(i, participant);
            },
            &piece);
    }

private:
    using piece_function = void (*)(void* context, std::size_t piece, std::size_t participant);

    void run_job(std::size_t pieces, piece_function function, void* context);
    void run_worker(std::size_t participant);
    // Runs pieces until none is left; true when it ran at least one.
    bool take_pieces(std::size_t participant);
    void run_piece(std::size_t piece, std::size_t participant);
    bool has_waiting_piece() const;
    // Looks for a waiting piece or the stop for the spin time; false when it found neither.
    bool spin_for_piece() const;
    // Spins, then sleeps until a piece waits or the pool stops, spinning again after a wake-up
    // that found none; false when it stops.
    bool wait_for_piece();
    void wake_one_sleeper();
    // Until the job's pieces are done. In a child forked during the job (by a signal handler
    // that its caller ran) the workers are gone with the pieces they had taken: the caller then
    // runs every piece again itself.
    void wait_until_done(std::uint32_t pieces);
    void stop_and_join();

    std::vector<std::thread> m_workers;
    // The job's generation (high 32 bits), piece count (bits 16 to 31) and next piece (bits 0 to
    // 15): a piece is taken by one compare-and-swap, and never from a job that has ended.
    std::atomic<std::uint64_t> m_next{0};
    std::atomic<std::uint32_t> m_done{0};
    // Written by the caller before the job is published, read by whoever takes a piece of it.
    piece_function m_function = nullptr;
    void* m_context = nullptr;
    // The first failure of the job, by piece number.
    std::mutex m_error_mutex;
    std::size_t m_error_piece = 0;
    std::exception_ptr m_error;
    // Sleeping workers wait here for a job or the stop.
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::atomic<int> m_sleepers{0};
    // Counts the wake-ups asked for, under m_mutex: a worker woken by one spins again.
    unsigned m_wake_calls = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_running{0};
    std::uint64_t m_fork_generation;
    unsigned m_declined_run = 0;
    unsigned m_declines_left = 0;
};

}  // namespace ulvane::core::functor
