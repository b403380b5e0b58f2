#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/functor/test_functors.h"
#include "support/error_of.h"
#include "support/in_child_process.h"
#include "support/mutex_interpreter_lock.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/functor/evaluation_gate.h"
#include "ulvane/core/functor/evaluation_interrupt.h"

namespace {

using namespace test_functors;
using namespace std::chrono_literals;
using test_lock::mutex_interpreter_lock;
using ulvane::core::array_t;
namespace fn = ulvane::core::functor;

const std::string cancelled = "Functor evaluation cancelled";
const std::string refused = "a value that an array evaluation reads cannot be written by code that runs during";

array_t<double> ramp(std::size_t points) {
    array_t<double> coordinates(points);
    for (std::size_t k = 0; k < points; ++k) coordinates[k] = static_cast<double>(k);
    return coordinates;
}

// A point of a microsecond: the work of a few thousand repays the release of the lock.
real_t dear_probe(variable_t x, std::function<void(double)> action = {}) {
    return probe(std::move(x), [action](double x) {
        spend(1us);
        if (action) action(x);
    });
}

template <class Condition>
void wait_until(Condition condition) {
    while (!condition()) std::this_thread::yield();
}

// Each thread's events in one order.
class sequence {
public:
    int next() { return m_next++; }

private:
    std::atomic<int> m_next{0};
};

class evaluation_gate_test : public ::testing::Test {
protected:
    mutex_interpreter_lock m_lock;
};

// A write waits for the evaluation under way, and an evaluation that starts meanwhile waits for
// the write, with the lock released while they wait.
TEST_F(evaluation_gate_test, a_write_waits_for_the_evaluation_under_way_and_goes_before_the_next) {
    for (const int threads : {1, 4}) {
        std::atomic<bool> paused{false};
        sequence order;
        std::atomic<int> first_done{-1}, written{-1}, second_started{-1};
        real_t first = dear_probe(variable_t("x"), [&](double x) {
            if (x != 100.0) return;
            paused = true;
            wait_until([] { return fn::evaluation_gate_counts().waiting_writers == 1; });
        });
        real_t second = dear_probe(variable_t("y"), [&](double y) {
            if (y == 0.0) second_started = order.next();
        });
        for (real_t* f : {&first, &second}) f->getp()->set_num_threads(threads);
        array_t<double> out(4000), other(4000);
        std::thread evaluating([&] {
            const mutex_interpreter_lock::held lock;
            first.getp()->evaluate_array(ramp(4000), out, false);
            first_done = order.next();
        });
        wait_until([&] { return paused.load(); });
        std::thread waiting_evaluation([&] {
            wait_until([] { return fn::evaluation_gate_counts().waiting_writers == 1; });
            const mutex_interpreter_lock::held lock;
            second.getp()->evaluate_array(ramp(4000), other, false);
        });
        {
            const mutex_interpreter_lock::held lock;
            fn::wait_for_evaluations_before_write();
            written = order.next();
            EXPECT_EQ(fn::evaluation_gate_counts().evaluating, 0u);
        }
        evaluating.join();
        waiting_evaluation.join();
        EXPECT_LT(first_done, written) << threads << " threads";
        EXPECT_LT(written, second_started) << threads << " threads";
        for (std::size_t k = 0; k < 4000; ++k) ASSERT_EQ(out[k], static_cast<double>(k));
        EXPECT_EQ(fn::evaluation_gate_counts().evaluating, 0u);
    }
}

// Code that an evaluation runs on its own thread with the lock held (a signal handler, a hook)
// cannot write what the evaluation reads: it would wait for itself. Small work keeps the lock;
// larger work releases it, and the code takes it back as a handler does.
TEST_F(evaluation_gate_test, a_write_from_inside_an_evaluation_on_its_thread_is_refused) {
    for (const std::size_t points : {10u, 4000u}) {
        std::string error;
        real_t f = dear_probe(variable_t("x"), [&](double x) {
            if (x != 5.0) return;
            const bool held = mutex_interpreter_lock::holds();
            if (!held) mutex_interpreter_lock::lock();
            error = error_of([] { fn::wait_for_evaluations_before_write(); });
            if (!held) mutex_interpreter_lock::unlock();
        });
        f.getp()->set_num_threads(1);
        array_t<double> out(points);
        const mutex_interpreter_lock::held lock;
        f.getp()->evaluate_array(ramp(points), out, false);
        EXPECT_TRUE(error.starts_with(refused)) << points << " points: " << error;
        EXPECT_EQ(error_of([] { fn::wait_for_evaluations_before_write(); }), "<no exception>");
    }
}

// A one-thread evaluation whose work repays it runs on a worker copy with the lock released: the
// shared cell keeps its value meanwhile and gets the last point after, as on the functor itself.
TEST_F(evaluation_gate_test, a_one_thread_evaluation_releases_the_lock_and_leaves_the_cells_as_its_own) {
    const variable_t x("x");
    x.set_value(-7.0);
    std::atomic<int> held_points{0}, moved_cell{0};
    real_t f = dear_probe(x, [&](double) {
        held_points += mutex_interpreter_lock::holds() ? 1 : 0;
        moved_cell += x.value() != -7.0 ? 1 : 0;
    });
    f.getp()->set_num_threads(1);
    for (int call = 0; call < 2; ++call) {
        x.set_value(-7.0);
        array_t<double> out(3000);
        {
            const mutex_interpreter_lock::held lock;
            f.getp()->evaluate_array(ramp(3000), out, true);
        }
        for (std::size_t k = 0; k < 3000; ++k) ASSERT_EQ(out[k], static_cast<double>(k));
        EXPECT_EQ(x.value(), 2999.0);
    }
    EXPECT_EQ(held_points, 0);
    EXPECT_EQ(moved_cell, 0);
}

const std::string write_given_up = "the wait for the evaluations under way ended: a signal handler raised";
const std::string evaluation_given_up = "the wait for the writes that wait ended: a signal handler raised";

// A thread inside an evaluation, counted at the gate, until `release`.
std::thread evaluating_until(const std::atomic<bool>& release) {
    return std::thread([release = &release] {
        const mutex_interpreter_lock::held lock;
        const fn::evaluation_gate_entry gate;
        fn::run_without_interpreter_lock([&] { wait_until([&] { return release->load(); }); });
    });
}

bool counted(std::size_t evaluating, std::size_t waiting_writers, std::size_t waiting_evaluations) {
    const fn::evaluation_gate_counts_t counts = fn::evaluation_gate_counts();
    return counts.evaluating == evaluating && counts.waiting_writers == waiting_writers &&
           counts.waiting_evaluations == waiting_evaluations;
}

// A write whose signal handler raises while it waits gives up its place: the evaluation that
// waited behind it starts while the first one still runs. The handler runs with the lock held, on
// the writer's thread only.
TEST_F(evaluation_gate_test, a_write_given_up_by_its_signal_handler_lets_the_evaluations_behind_it_start) {
    expect_in_child_process(30, [] {
        std::atomic<bool> release{false}, give_up{false}, started{false};
        std::thread evaluating = evaluating_until(release);
        wait_until([] { return counted(1, 0, 0); });
        std::string error;
        int runs = 0, runs_without_lock = -1;
        std::thread writer([&] {
            const mutex_interpreter_lock::signal_handlers handlers([&] { return give_up.load(); });
            {
                const mutex_interpreter_lock::held lock;
                error = error_of([] { fn::wait_for_evaluations_before_write(); });
            }
            runs = handlers.runs();
            runs_without_lock = handlers.runs_without_lock();
        });
        wait_until([] { return counted(1, 1, 0); });
        std::thread evaluation([&] {
            const mutex_interpreter_lock::held lock;
            const fn::evaluation_gate_entry gate;
            started = true;
        });
        wait_until([] { return counted(1, 1, 1); });
        give_up = true;
        writer.join();
        evaluation.join();
        child_faults found;
        found.expect_eq(started.load(), true, "the evaluation behind the write started");
        found.expect_eq(counted(1, 0, 0), true, "the gate counts the first evaluation alone");
        release = true;
        evaluating.join();
        found.expect_eq(error, write_given_up, "the writer's error");
        found.expect_eq(runs > 0, true, "the writer's handler ran");
        found.expect_eq(runs_without_lock, 0, "handler runs without the lock");
        found.expect_eq(mutex_interpreter_lock::stray_signal_runs(), 0, "handler runs on other threads");
        found.expect_eq(counted(0, 0, 0), true, "the gate counts nothing at the end");
        return found.text();
    });
}

// An evaluation whose signal handler raises while it waits for a write gives up its place; the
// write still goes first, once the evaluation under way has ended.
TEST_F(evaluation_gate_test, an_evaluation_given_up_by_its_signal_handler_leaves_the_write_its_place) {
    expect_in_child_process(30, [] {
        std::atomic<bool> release{false}, written{false};
        std::thread evaluating = evaluating_until(release);
        wait_until([] { return counted(1, 0, 0); });
        std::thread writer([&] {
            const mutex_interpreter_lock::held lock;
            fn::wait_for_evaluations_before_write();
            written = true;
        });
        wait_until([] { return counted(1, 1, 0); });
        std::string error;
        std::thread evaluation([&] {
            const mutex_interpreter_lock::signal_handlers handlers([] { return true; });
            const mutex_interpreter_lock::held lock;
            error = error_of([] { const fn::evaluation_gate_entry gate; });
        });
        evaluation.join();
        child_faults found;
        found.expect_eq(error, evaluation_given_up, "the evaluation's error");
        found.expect_eq(counted(1, 1, 0), true, "the gate counts the evaluation under way and the write");
        found.expect_eq(written.load(), false, "the write before the evaluation under way ended");
        release = true;
        evaluating.join();
        writer.join();
        found.expect_eq(counted(0, 0, 0), true, "the gate counts nothing at the end");
        return found.text();
    });
}

// A signal handler that does not raise lets the wait go on, and may evaluate meanwhile: the
// write that its own thread waits to make does not hold the handler's evaluation up.
TEST_F(evaluation_gate_test, a_signal_handler_may_evaluate_while_its_thread_waits_to_write) {
    expect_in_child_process(30, [] {
        std::atomic<bool> release{false};
        std::atomic<int> evaluating_in_handler{0};
        std::thread evaluating = evaluating_until(release);
        wait_until([] { return counted(1, 0, 0); });
        std::string error;
        std::thread writer([&] {
            const mutex_interpreter_lock::signal_handlers handlers([&] {
                if (evaluating_in_handler == 0) {
                    const fn::evaluation_gate_entry gate;
                    evaluating_in_handler = static_cast<int>(fn::evaluation_gate_counts().evaluating);
                }
                return false;
            });
            const mutex_interpreter_lock::held lock;
            error = error_of([] { fn::wait_for_evaluations_before_write(); });
        });
        wait_until([&] { return evaluating_in_handler != 0; });
        child_faults found;
        found.expect_eq(counted(1, 1, 0), true, "the gate counts the evaluation under way and the write");
        release = true;
        evaluating.join();
        writer.join();
        found.expect_eq(evaluating_in_handler.load(), 2, "evaluations counted during the handler's");
        found.expect_eq(error, std::string("<no exception>"), "the write's error");
        found.expect_eq(counted(0, 0, 0), true, "the gate counts nothing at the end");
        return found.text();
    });
}

// The check runs at the polls of the calling thread's own points, never on a worker; when it
// stops the evaluation, every thread stops as at a cancel, and the functor evaluates again once
// cleared.
TEST(evaluation_interrupt, the_check_runs_on_the_calling_thread_and_stops_every_thread) {
    for (const int threads : {1, 4}) {
        struct check_t {
            real_t* functor;
            std::set<std::thread::id> threads;
            int runs = 0;
            int stop_at = 0;
            static bool run(void* context) {
                auto& check = *static_cast<check_t*>(context);
                check.threads.insert(std::this_thread::get_id());
                if (++check.runs != check.stop_at) return false;
                check.functor->getp()->cancel();
                return true;
            }
        };
        real_t f = dear_probe(variable_t("x"));
        f.getp()->set_num_threads(threads);
        array_t<double> out(20000);
        check_t check{&f, {}, 0, 0};
        {
            const fn::evaluation_interrupt_scope scope(check_t::run, &check, 0ns);
            f.getp()->evaluate_array(ramp(20000), out, true);
        }
        EXPECT_GT(check.runs, 0) << threads << " threads";
        EXPECT_EQ(check.threads, std::set{std::this_thread::get_id()}) << threads << " threads";
        check = {&f, {}, 0, 2};
        {
            const fn::evaluation_interrupt_scope scope(check_t::run, &check, 0ns);
            EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(20000), out, true); }), cancelled);
        }
        EXPECT_EQ(check.runs, 2);
        f.getp()->clear_cancel();
        f.getp()->evaluate_array(ramp(20000), out, true);
        for (std::size_t k = 0; k < 20000; ++k) ASSERT_EQ(out[k], static_cast<double>(k));
    }
}

}  // namespace
