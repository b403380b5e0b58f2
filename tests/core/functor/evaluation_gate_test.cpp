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
