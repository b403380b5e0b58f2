#include "ulvane/core/entities/functor_turn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/in_child_process.h"
#include "support/mutex_interpreter_lock.h"
#include "ulvane/core/functor/interpreter_lock.h"

namespace {

using test_lock::mutex_interpreter_lock;
using ulvane::python::functor_turn;
namespace fn = ulvane::core::functor;

const std::string gave_up = "the wait for a functor's turn ended: a signal handler raised";
const std::string refused = "cplx_functor_obj: this functor is being evaluated, copied or pickled by this very thread";

template <class Condition>
void wait_until(Condition condition) {
    while (!condition()) std::this_thread::yield();
}

// The functor whose turn the threads take: its address only.
const int functor = 0;

// A thread that takes the turn with the lock held and keeps it, with the lock released, until
// `release`.
std::thread holder(std::atomic<bool>& holding, const std::atomic<bool>& release) {
    return std::thread([holding = &holding, release = &release] {
        const mutex_interpreter_lock::held lock;
        const functor_turn turn(&functor);
        *holding = true;
        fn::run_without_interpreter_lock([&] { wait_until([&] { return release->load(); }); });
    });
}

// Three callers line up behind the one that holds the turn, each once the one before has its
// ticket; the one at `quitter` (none when negative) gives up, its signal handler raising, before
// the holder lets go. The others are served in the order they came; nobody waits for the ticket
// given up.
std::string line_with_one_giving_up(int quitter) {
    const mutex_interpreter_lock lock;
    std::atomic<bool> holding{false}, release{false}, give_up{false};
    std::thread holding_thread = holder(holding, release);
    wait_until([&] { return holding.load(); });
    std::string order;
    std::vector<std::string> errors(3);
    std::vector<int> runs_without_lock(3);
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i) {
        callers.emplace_back([&, i] {
            const mutex_interpreter_lock::signal_handlers handlers([&, i] { return i == quitter && give_up; });
            {
                const mutex_interpreter_lock::held held;
                errors[static_cast<std::size_t>(i)] = error_of([&] {
                    const functor_turn turn(&functor);
                    order += static_cast<char>('A' + i);
                });
            }
            runs_without_lock[static_cast<std::size_t>(i)] = handlers.runs_without_lock();
        });
        wait_until([&] { return functor_turn::callers(&functor) == static_cast<std::size_t>(i) + 2; });
    }
    if (quitter >= 0) {
        give_up = true;
        wait_until([] { return functor_turn::callers(&functor) == 3; });
    }
    release = true;
    holding_thread.join();
    for (std::thread& caller : callers) caller.join();
    std::string want_order = "ABC";
    std::vector<std::string> want_errors(3, "<no exception>");
    if (quitter >= 0) {
        want_order.erase(static_cast<std::size_t>(quitter), 1);
        want_errors[static_cast<std::size_t>(quitter)] = gave_up;
    }
    child_faults found;
    found.expect_eq(order, want_order, "the order of the turns");
    found.expect_eq(errors, want_errors, "the callers' errors");
    found.expect_eq(runs_without_lock, std::vector<int>(3, 0), "handler runs without the lock");
    found.expect_eq(functor_turn::callers(&functor), 0u, "the callers left");
    found.expect_eq(mutex_interpreter_lock::stray_signal_runs(), 0, "handler runs on other threads");
    return found.text();
}

TEST(functor_turn, callers_are_served_in_the_order_they_came_passing_over_one_that_gave_up) {
    for (const int quitter : {-1, 0, 1, 2}) {
        SCOPED_TRACE("the caller that gives up: " + std::to_string(quitter));
        expect_in_child_process(30, [quitter] { return line_with_one_giving_up(quitter); });
    }
}

// The caller first in line gives up at the moment the holder serves it: its handler, once a second
// caller stands behind it, lets the holder go and then raises. The turn it was served goes on to
// the second.
TEST(functor_turn, a_caller_served_as_it_gives_up_passes_the_turn_on) {
    expect_in_child_process(30, [] {
        const mutex_interpreter_lock lock;
        std::atomic<bool> holding{false}, release{false};
        std::thread holding_thread = holder(holding, release);
        wait_until([&] { return holding.load(); });
        std::string error, order;
        std::thread first([&] {
            const mutex_interpreter_lock::signal_handlers handlers([&] {
                mutex_interpreter_lock::unlock();
                wait_until([] { return functor_turn::callers(&functor) == 3; });
                release = true;
                wait_until([] { return functor_turn::callers(&functor) == 2; });
                mutex_interpreter_lock::lock();
                return true;
            });
            const mutex_interpreter_lock::held held;
            error = error_of([] { const functor_turn turn(&functor); });
        });
        wait_until([] { return functor_turn::callers(&functor) == 2; });
        std::thread second([&] {
            const mutex_interpreter_lock::held held;
            const functor_turn turn(&functor);
            order += "second";
        });
        holding_thread.join();
        first.join();
        second.join();
        child_faults found;
        found.expect_eq(error, gave_up, "the first caller's error");
        found.expect_eq(order, std::string("second"), "the turns after it");
        found.expect_eq(functor_turn::callers(&functor), 0u, "the callers left");
        return found.text();
    });
}

// A thread that holds the turn, or waits for it and runs a signal handler meanwhile, is refused
// another one of the same functor; its turn, or its wait, goes on.
TEST(functor_turn, a_thread_that_holds_or_awaits_the_turn_is_refused_another) {
    expect_in_child_process(30, [] {
        const mutex_interpreter_lock lock;
        std::string holder_asks, waiter_asks, order;
        std::atomic<bool> holding{false}, release{false};
        std::thread holding_thread([&] {
            const mutex_interpreter_lock::held held;
            const functor_turn turn(&functor);
            holder_asks = error_of([] { const functor_turn again(&functor); });
            holding = true;
            fn::run_without_interpreter_lock([&] { wait_until([&] { return release.load(); }); });
        });
        wait_until([&] { return holding.load(); });
        std::thread waiting([&] {
            const mutex_interpreter_lock::signal_handlers handlers([&] {
                if (waiter_asks.empty()) waiter_asks = error_of([] { const functor_turn again(&functor); });
                return false;
            });
            const mutex_interpreter_lock::held held;
            const functor_turn turn(&functor);
            order += "waiter";
        });
        wait_until([&] { return functor_turn::callers(&functor) == 2; });
        // The waiter's handler has run once its refusal is written; the waiter still waits.
        wait_until([&] {
            const mutex_interpreter_lock::held held;
            return !waiter_asks.empty();
        });
        release = true;
        holding_thread.join();
        waiting.join();
        child_faults found;
        found.expect_eq(holder_asks.starts_with(refused), true, "the holder's second turn refused: " + holder_asks);
        found.expect_eq(waiter_asks.starts_with(refused), true, "the waiter's second turn refused: " + waiter_asks);
        found.expect_eq(order, std::string("waiter"), "the waiter's turn");
        found.expect_eq(functor_turn::callers(&functor), 0u, "the callers left");
        return found.text();
    });
}

}  // namespace
