#include "ulvane/core/functor/functor_thread_pool.h"

#include <cxxabi.h>

#include <exception>
#include <utility>

#include <unistd.h>

namespace ulvane::core::functor {

// In a forked child the workers are gone: joining them, or destroying the condition variable
// they waited on, would wait forever, so the pool is never destroyed there.
std::shared_ptr<functor_thread_pool> functor_thread_pool::make_with_workers(std::size_t n) {
    return std::shared_ptr<functor_thread_pool>(new functor_thread_pool(n), [](functor_thread_pool* pool) {
        if (pool->made_in_this_process()) delete pool;
    });
}

functor_thread_pool::functor_thread_pool(std::size_t n) : m_process(static_cast<int>(getpid())) {
    m_workers.reserve(n);
    try {
        for (std::size_t i = 0; i < n; ++i) m_workers.emplace_back([this] { run_worker(); });
    } catch (...) {
        stop_and_join();
        throw;
    }
}

functor_thread_pool::~functor_thread_pool() { stop_and_join(); }

bool functor_thread_pool::made_in_this_process() const { return m_process == static_cast<int>(getpid()); }

void functor_thread_pool::stop_and_join() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_condition.notify_all();
    for (auto& worker : m_workers)
        if (worker.joinable()) worker.join();
}

void functor_thread_pool::run_worker() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_condition.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty()) return;
        {
            const std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
        }
        lock.lock();
    }
}

std::future<void> functor_thread_pool::submit(std::function<void()> task) {
    auto promise = std::make_shared<std::promise<void>>();
    std::future<void> done = promise->get_future();
    {
        const std::lock_guard lock(m_mutex);
        // The task is released before its future is ready, so that nothing it holds outlives
        // the wait of the submitter on this thread.
        m_tasks.emplace_back([promise, task = std::move(task)]() mutable {
            std::exception_ptr error;
            try {
                task();
            } catch (abi::__forced_unwind&) {
                throw;
            } catch (...) {
                error = std::current_exception();
            }
            task = nullptr;
            if (error)
                promise->set_exception(error);
            else
                promise->set_value();
        });
    }
    m_condition.notify_one();
    return done;
}

}  // namespace ulvane::core::functor
