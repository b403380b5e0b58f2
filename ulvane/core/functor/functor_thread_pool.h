#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ulvane::core::functor {

// The worker threads of one functor implementation's parallel evaluations: a first-in first-out
// queue of tasks under one mutex and one condition variable. The destructor stops the workers
// once the queue is empty and joins them.
class functor_thread_pool {
public:
    // Starts n workers. When a thread cannot be started, those already started are stopped and
    // joined, and the std::system_error leaves. The pool is destroyed with its last owner, unless
    // that happens in a forked child.
    static std::shared_ptr<functor_thread_pool> make_with_workers(std::size_t n);

    explicit functor_thread_pool(std::size_t n);
    functor_thread_pool(const functor_thread_pool&) = delete;
    functor_thread_pool& operator=(const functor_thread_pool&) = delete;
    ~functor_thread_pool();

    std::size_t worker_count() const { return m_workers.size(); }

    // False in a child process forked after the pool was made, where its workers do not exist:
    // such a pool can run nothing, and one made by make_with_workers is left behind unjoined
    // when its last owner lets go of it.
    bool made_in_this_process() const;

    // Queues the task for one worker; the future is ready once the task has run, and holds
    // what it threw.
    std::future<void> submit(std::function<void()> task);

private:
    void run_worker();
    void stop_and_join();

    std::vector<std::thread> m_workers;
    std::deque<std::function<void()>> m_tasks;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stop = false;
    int m_process;
};

}  // namespace ulvane::core::functor
