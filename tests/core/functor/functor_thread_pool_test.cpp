#include "ulvane/core/functor/functor_thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ulvane::core::functor::functor_thread_pool;

TEST(functor_thread_pool, a_task_runs_on_a_worker_and_its_future_holds_what_it_threw) {
    const auto pool = functor_thread_pool::make_with_workers(2);
    EXPECT_EQ(pool->worker_count(), 2u);
    std::thread::id ran_on;
    pool->submit([&] { ran_on = std::this_thread::get_id(); }).get();
    EXPECT_NE(ran_on, std::this_thread::get_id());
    auto failed = pool->submit([] { throw std::out_of_range("task"); });
    EXPECT_THROW(failed.get(), std::out_of_range);
}

TEST(functor_thread_pool, one_worker_runs_the_queue_in_order_and_the_destructor_waits_for_it) {
    std::vector<int> order;
    {
        // Declared before the pool: the first task reads it until the pool's destructor has waited.
        std::atomic<bool> go{false};
        functor_thread_pool pool(1);
        pool.submit([&] {
            while (!go) std::this_thread::yield();
        });
        for (int i = 0; i < 5; ++i) pool.submit([&order, i] { order.push_back(i); });
        go = true;
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
