#include "ulvane/core/functor/functor_thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using ulvane::core::functor::functor_thread_pool;
using namespace std::chrono_literals;

// Waits until the condition holds, for at most 20 s, so that a fault fails the test instead of
// hanging it.
template <class Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!condition())
        if (std::chrono::steady_clock::now() > end) return false;
    return true;
}

TEST(functor_thread_pool, every_piece_runs_once_on_the_participant_that_took_it) {
    const auto pool = functor_thread_pool::make_with_workers(3);
    EXPECT_EQ(pool->worker_count(), 3u);
    constexpr std::size_t pieces = 1000;
    std::vector<std::atomic<int>> runs(pieces);
    std::mutex mutex;
    std::vector<std::set<std::thread::id>> threads(4);
    auto piece = [&](std::size_t i, std::size_t participant) {
        ++runs[i];
        const std::lock_guard lock(mutex);
        threads.at(participant).insert(std::this_thread::get_id());
    };
    pool->run(pieces, piece);
    for (std::size_t i = 0; i < pieces; ++i) EXPECT_EQ(runs[i], 1) << "piece " << i;
    // The caller may find every piece taken before it looks.
    EXPECT_LE(threads[0].size(), 1u);
    EXPECT_EQ(threads[0].count(std::this_thread::get_id()), threads[0].size());
    for (std::size_t p = 1; p < 4; ++p) {
        EXPECT_LE(threads[p].size(), 1u) << "participant " << p;
        EXPECT_EQ(threads[p].count(std::this_thread::get_id()), 0u) << "participant " << p;
    }
}

// The calling thread's first piece waits until the workers have run all the others: with one
// share of the pieces per thread it would wait forever.
TEST(functor_thread_pool, a_slow_participant_holds_up_only_the_piece_it_is_on) {
    const auto pool = functor_thread_pool::make_with_workers(2);
    constexpr std::size_t pieces = 64;
    std::atomic<std::size_t> by_workers{0}, by_caller{0};
    bool waited = true;
    auto piece = [&](std::size_t, std::size_t participant) {
        if (participant != 0) {
            ++by_workers;
            return;
        }
        if (by_caller++ == 0) waited = eventually([&] { return by_workers == pieces - 1; });
    };
    pool->run(pieces, piece);
    EXPECT_TRUE(waited);
    EXPECT_EQ(by_caller, 1u);
    EXPECT_EQ(by_workers, pieces - 1);
}

// Once asleep, a worker is woken by the next job, and wakes the next sleeper in turn: the caller
// wakes only one. Every piece waits until each participant has one, so none takes two before
// the last has come.
TEST(functor_thread_pool, sleeping_workers_wake_for_the_next_job) {
    const auto pool = functor_thread_pool::make_with_workers(3);
    for (int job = 0; job < 3; ++job) {
        std::this_thread::sleep_for(20ms);  // far longer than the workers look for work
        std::mutex mutex;
        std::set<std::size_t> participants;
        std::atomic<bool> all_came{true};
        auto piece = [&](std::size_t, std::size_t participant) {
            {
                const std::lock_guard lock(mutex);
                participants.insert(participant);
            }
            if (!eventually([&] {
                    const std::lock_guard lock(mutex);
                    return participants.size() == 4;
                }))
                all_came = false;
        };
        pool->run(8, piece);
        EXPECT_TRUE(all_came) << "job " << job;
    }
}

TEST(functor_thread_pool, the_lowest_failing_piece_reports_after_every_piece_has_run) {
    const auto pool = functor_thread_pool::make_with_workers(3);
    std::atomic<int> ran{0};
    auto piece = [&](std::size_t i, std::size_t) {
        ++ran;
        if (i == 70) throw std::runtime_error("70");
        if (i == 30) throw std::out_of_range("30");
        if (i == 90) throw 90;
    };
    try {
        pool->run(100, piece);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::out_of_range& error) {
        EXPECT_EQ(std::string(error.what()), "30");
    }
    EXPECT_EQ(ran, 100);
    // The pool runs the next job as if nothing had happened.
    ran = 0;
    auto quiet = [&](std::size_t, std::size_t) { ++ran; };
    pool->run(10, quiet);
    EXPECT_EQ(ran, 10);
}

// Losses in a row decline 1, 2, 4, ... jobs, at most 64; a job that pays ends the run.
TEST(functor_thread_pool, jobs_that_do_not_pay_make_it_decline_the_next_ones) {
    functor_thread_pool pool(1);
    const auto declined = [&] {
        int n = 0;
        while (pool.declines()) ++n;
        return n;
    };
    EXPECT_EQ(declined(), 0);
    for (int expected : {1, 2, 4, 8, 16, 32, 64, 64}) {
        pool.record_job(95.0, 100.0);
        EXPECT_EQ(declined(), expected);
    }
    pool.record_job(90.0, 100.0);
    EXPECT_EQ(declined(), 0);
    pool.record_job(200.0, 100.0);
    EXPECT_EQ(declined(), 1);
}

TEST(functor_thread_pool, a_job_of_no_piece_runs_nothing_and_too_many_pieces_are_refused) {
    functor_thread_pool pool(1);
    std::atomic<int> ran{0};
    auto piece = [&](std::size_t, std::size_t) { ++ran; };
    pool.run(0, piece);
    EXPECT_EQ(ran, 0);
    EXPECT_THROW(pool.run(functor_thread_pool::max_pieces + 1, piece), std::length_error);
    EXPECT_EQ(ran, 0);
    pool.run(functor_thread_pool::max_pieces, piece);
    EXPECT_EQ(ran, static_cast<int>(functor_thread_pool::max_pieces));
}

}  // namespace
