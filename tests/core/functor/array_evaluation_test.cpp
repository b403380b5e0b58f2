#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/functor/test_functors.h"
#include "support/error_of.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/functor_thread_pool.h"
#include "ulvane/core/functor/interpreter_lock.h"
#include "ulvane/core/functor/piece_split.h"
#include "ulvane/core/functor/special_nodes.h"
#include "ulvane/core/functor/usable_cores.h"

namespace {

using namespace test_functors;
using ulvane::core::array_t;
using ulvane::core::functor::interpreter_lock_hooks_t;

const std::string cancelled = "Functor evaluation cancelled";
constexpr double unwritten = -1.0;

// The coordinates 0, 1, ..., points - 1 of a functor of one variable.
array_t<double> ramp(std::size_t points) {
    array_t<double> coordinates(points);
    for (std::size_t k = 0; k < points; ++k) coordinates[k] = static_cast<double>(k);
    return coordinates;
}

array_t<double> unwritten_output(std::size_t points) {
    array_t<double> out(points);
    for (double& v : out) v = unwritten;
    return out;
}

base_h<double>& base_of(real_t& f) { return dynamic_cast<base_h<double>&>(*f.getp()); }

// The threads that a "Number of Threads" setting evaluates on.
std::size_t threads_of(int setting) {
    return setting == 0 ? ulvane::core::functor::usable_cores() : static_cast<std::size_t>(setting);
}

using ulvane::core::functor::piece_split;
using ulvane::core::functor::split_into_pieces;
using namespace std::chrono_literals;

// A point dear enough that an array of a few hundred goes to the pool on any machine.
constexpr auto dear = 1us;

real_t dear_probe(variable_t x, std::function<void(double)> action = {}) {
    return probe(std::move(x), [action](double x) {
        spend(dear);
        if (action) action(x);
    });
}

real_t copy_ids(int threads) {
    real_t f(std::make_unique<copy_id_node_h>(variable_t("x"), dear));
    f.getp()->set_num_threads(threads);
    return f;
}

// Evaluates f over 0, 1, ... once, so that the time of a point is known, and answers the split
// of the next evaluation of `points` points.
piece_split warm_up(real_t& f, std::size_t points) {
    array_t<double> out(points);
    f.getp()->evaluate_array(ramp(points), out, false);
    EXPECT_TRUE(base_of(f).point_cost().known());
    return split_into_pieces(points, static_cast<std::size_t>(f.getp()->get_num_threads()),
                             base_of(f).point_cost().ns_per_point());
}

TEST(array_evaluation, the_points_are_split_into_pieces_by_the_threads_and_the_work) {
    struct row {
        std::size_t points, threads;
        double ns_per_point;
        std::size_t piece, count;
    };
    const row rows[] = {
        // Eight pieces a thread, in whole blocks of 256: 10^6 / 64 = 15625 -> 62 blocks.
        {1'000'000, 8, 26.0, 15872, 64},
        // No piece under 10 us: 1000 points of 10 ns, rounded to 4 blocks.
        {10'000, 8, 10.0, 1024, 10},
        // Shorter than a block: whole lanes of 8; 1000 / 32 = 31.25 -> 32.
        {1'000, 4, 1'000.0, 32, 32},
        {1'001, 4, 1'000.0, 32, 32},
        // 10 us of 100 ns points, 100 points -> 104.
        {1'000, 4, 100.0, 104, 10},
        // Not known yet: by the threads alone.
        {1'000, 3, 0.0, 48, 21},
        // One piece holds everything that is shorter than a piece.
        {7, 4, 1'000.0, 7, 1},
        {0, 4, 1'000.0, 1, 0},
    };
    for (const row& r : rows) {
        const piece_split split = split_into_pieces(r.points, r.threads, r.ns_per_point);
        EXPECT_EQ(split.piece, r.piece) << r.points << " points, " << r.threads << " threads";
        ASSERT_EQ(split.count(), r.count) << r.points << " points, " << r.threads << " threads";
        std::size_t covered = 0;
        for (std::size_t i = 0; i < split.count(); ++i) {
            EXPECT_EQ(split.first(i), covered);
            covered += split.size(i);
        }
        EXPECT_EQ(covered, r.points);
    }
}

// Each piece is evaluated whole by one copy; small or cheap work stays on the calling thread,
// on the functor itself, and makes no pool.
TEST(array_evaluation, a_piece_is_evaluated_by_one_copy_and_small_work_stays_serial) {
    real_t f = copy_ids(4);
    const piece_split split = warm_up(f, 2000);
    ASSERT_GT(split.count(), 4u);
    array_t<double> out = unwritten_output(2000);
    f.getp()->evaluate_array(ramp(2000), out, false);
    std::set<double> copies;
    for (auto& copy : base_of(f).worker_copies()) copies.insert(copy.getp()->evaluate());
    EXPECT_EQ(copies.size(), 4u);
    for (std::size_t i = 0; i < split.count(); ++i)
        for (std::size_t k = split.first(i); k < split.first(i) + split.size(i); ++k) {
            EXPECT_EQ(out[k], out[split.first(i)]) << "piece " << i << ", point " << k;
            EXPECT_EQ(copies.count(out[k]), 1u) << "point " << k;
        }
    EXPECT_EQ(base_of(f).thread_pool()->worker_count(), 3u);

    // Under the threshold, with any thread count: 400 cheap points.
    real_t cheap(std::make_unique<copy_id_node_h>(variable_t("x")));
    cheap.getp()->set_num_threads(4);
    for (int call = 0; call < 3; ++call) {
        array_t<double> values = unwritten_output(400);
        cheap.getp()->evaluate_array(ramp(400), values, false);
        for (double v : values) ASSERT_EQ(v, cheap.getp()->evaluate());
    }
    EXPECT_EQ(base_of(cheap).thread_pool(), nullptr);
    EXPECT_TRUE(base_of(cheap).worker_copies().empty());
}

// Waking a sleeping worker costs the caller far more than a job for awake ones: work of half
// the sleeping pool's threshold, in several pieces, stays on the calling thread while the
// workers sleep. The points are counted from the measured cost, which a loaded machine or a
// sanitizer inflates.
TEST(array_evaluation, a_pool_asleep_takes_ten_times_the_work) {
    real_t f = copy_ids(4);
    warm_up(f, 2000);
    ASSERT_NE(base_of(f).thread_pool(), nullptr);
    const double ns_per_point = base_of(f).point_cost().ns_per_point();
    const auto points =
        static_cast<std::size_t>(ulvane::core::functor::sleeping_pool_work_threshold_ns / 2 / ns_per_point);
    ASSERT_GT(split_into_pieces(points, 4, ns_per_point).count(), 1u);
    std::this_thread::sleep_for(50ms);  // far longer than the workers look for work
    ASSERT_TRUE(base_of(f).thread_pool()->has_sleepers());
    array_t<double> out = unwritten_output(points);
    f.getp()->evaluate_array(ramp(points), out, false);
    for (double v : out) EXPECT_EQ(v, f.getp()->evaluate());
}

// The coordinate value of point k, variable i: varied, none zero.
double coordinate(std::size_t k, std::size_t i) { return 1.0 + std::fmod(0.37 * static_cast<double>(3 * k + i), 5.0); }

// Odd sizes: no piece of whole lanes divides them.
TEST(array_evaluation, parallel_results_are_the_serial_ones_bit_for_bit) {
    variable_t x("x"), y("y"), z("z");
    const auto expression = [](double x, double y, double z) { return (x * y + z) * (x - z) / y; };
    for (const std::size_t points : {10007u, 2503u}) {
        real_t f = (dear_probe(x) * probe(y) + probe(z)) * (probe(x) - probe(z)) / probe(y);
        array_t<double> coordinates(3 * points);
        std::vector<double> expected(points);
        for (std::size_t k = 0; k < points; ++k) {
            for (std::size_t i = 0; i < 3; ++i) coordinates[3 * k + i] = coordinate(k, i);
            expected[k] = expression(coordinate(k, 0), coordinate(k, 1), coordinate(k, 2));
        }
        for (int threads : {1, 3, 0}) {
            f.getp()->set_num_threads(threads);
            // The first call measures the time of a point, the second is split by it alone.
            for (int call = 0; call < 2; ++call) {
                array_t<double> out(points);
                f.getp()->evaluate_array(coordinates, out, true);
                EXPECT_EQ(std::memcmp(out.data(), expected.data(), points * sizeof(double)), 0)
                    << points << " points, " << threads << " threads, call " << call;
            }
            EXPECT_EQ(base_of(f).thread_pool() != nullptr, threads_of(threads) > 1);
        }
    }
}

namespace fn = ulvane::core::functor;

// Node over x through a leaf whose points are dear enough for a few thousand to go to the pool.
template <template <class, class> class Node>
real_t of_dear_leaf(const variable_t& x) {
    return real_t(std::make_unique<Node<real_t, real_t>>(probe(x, [](double) { spend(50ns); })));
}

// The functions of one argument whose blocks go through the vector code, over points that mix
// every magnitude class (0, subnormal, 1, the middle and far ranges of the trigonometric
// reductions, 1e300, the infinities, NaN) and the arguments of SLEEF's edges with ordinary ones: the pieces of other
// thread counts cut the array elsewhere into vectors, and still give the serial values bit for bit.
TEST(array_evaluation, vector_functions_over_mixed_magnitudes_give_the_serial_bits_on_any_thread_count) {
    const std::size_t points = 10003;
    array_t<double> coordinates(points);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> ordinary(-20.0, 20.0);
    // The classes, then the edges of exp and arguments whose cosine, tangent and sine a reduction by
    // a neighbour's method changes.
    std::vector<double> special = {0.0, -0.0, 5e-324, 1.0, 300.0, 1e15, -1e15, 1e300, -1e300, HUGE_VAL, -HUGE_VAL, NAN};
    special.insert(special.end(), {709.7827128, 6.4133626968177324e-08, -18.104191162145391, -132000624.0});
    for (std::size_t k = 0; k < points; ++k)
        coordinates[k] = random() % 4 == 0 ? special[random() % special.size()] : ordinary(random);
    const variable_t x("x");
    const std::vector<real_t> functions = {
        of_dear_leaf<fn::sin_functor_h>(x),   of_dear_leaf<fn::cos_functor_h>(x),
        of_dear_leaf<fn::tan_functor_h>(x),   of_dear_leaf<fn::tanh_functor_h>(x),
        of_dear_leaf<fn::exp_functor_h>(x),   of_dear_leaf<fn::log_functor_h>(x),
        of_dear_leaf<fn::log10_functor_h>(x), of_dear_leaf<fn::log2_functor_h>(x),
        of_dear_leaf<fn::asin_functor_h>(x),  of_dear_leaf<fn::acos_functor_h>(x),
        of_dear_leaf<fn::atan_functor_h>(x),  of_dear_leaf<fn::asinh_functor_h>(x),
        of_dear_leaf<fn::acosh_functor_h>(x), of_dear_leaf<fn::atanh_functor_h>(x),
        of_dear_leaf<fn::erf_functor_h>(x),   of_dear_leaf<fn::erfc_functor_h>(x),
        of_dear_leaf<fn::sinc_functor_h>(x),
    };
    for (real_t f : functions) {
        const std::string formula = f.getp()->get_formula();
        f.getp()->set_num_threads(1);
        array_t<double> serial(points);
        f.getp()->evaluate_array(coordinates, serial, false);
        for (int threads : {3, 0}) {
            f.getp()->set_num_threads(threads);
            for (int call = 0; call < 2; ++call) {
                array_t<double> out(points);
                f.getp()->evaluate_array(coordinates, out, false);
                EXPECT_EQ(std::memcmp(out.data(), serial.data(), points * sizeof(double)), 0)
                    << formula << ", " << threads << " threads, call " << call;
            }
            EXPECT_EQ(base_of(f).thread_pool() != nullptr, threads_of(threads) > 1) << formula;
        }
    }
}

// The pool's workers do not exist in a forked child: the child makes a pool of its own, and
// leaves the parent's behind unjoined, rather than wait for them forever.
TEST(array_evaluation, a_forked_child_makes_its_own_pool) {
    real_t f = dear_probe(variable_t("x"));
    f.getp()->set_num_threads(4);
    array_t<double> out = unwritten_output(1000);
    f.getp()->evaluate_array(ramp(1000), out, false);
    const auto parent_pool = base_of(f).thread_pool();
    ASSERT_NE(parent_pool, nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);  // a hang ends the child by a signal
        array_t<double> again = unwritten_output(1000);
        f.getp()->evaluate_array(ramp(1000), again, false);
        bool same = base_of(f).thread_pool() != nullptr && base_of(f).thread_pool() != parent_pool &&
                    !parent_pool->made_in_this_process();
        for (std::size_t k = 0; k < 1000; ++k) same = same && again[k] == static_cast<double>(k);
        f = real_t();  // destroys the child's pool; the parent's stays behind
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parent_pool->made_in_this_process());
}

// The first evaluation times its first 256 points on the functor itself, which are then its
// first piece; later ones are split from the first point on.
TEST(array_evaluation, the_variables_keep_the_last_point_of_the_first_piece) {
    variable_t x("x");
    real_t f = dear_probe(x);
    f.getp()->set_num_threads(4);
    array_t<double> out(1000);
    f.getp()->evaluate_array(ramp(1000), out, false);
    EXPECT_EQ(x.value(), 255.0);
    EXPECT_NE(base_of(f).thread_pool(), nullptr);
    const piece_split split = split_into_pieces(1000, 4, base_of(f).point_cost().ns_per_point());
    f.getp()->evaluate_array(ramp(1000), out, false);
    EXPECT_EQ(x.value(), static_cast<double>(split.size(0) - 1));
    EXPECT_EQ(out[999], 999.0);
}

// Counts its evaluations; no variables.
class counting_node_h : public base_h<double> {
public:
    explicit counting_node_h(std::atomic<int>& count) : m_count(count) {}
    counting_node_h* clone() const override { return new counting_node_h(*this); }
    double evaluate() override { return ++m_count; }
    void save(output_archive_t&, std::uint32_t) const override {}
    void load(input_archive_t&, std::uint32_t) override {}

private:
    std::atomic<int>& m_count;
};

TEST(array_evaluation, a_functor_without_variables_evaluates_once_in_parallel) {
    std::atomic<int> count{0};
    real_t f(std::make_unique<counting_node_h>(count));
    f.getp()->set_num_threads(8);
    array_t<double> out = unwritten_output(1000);
    f.getp()->evaluate_array(ramp(1000), out, true);
    EXPECT_EQ(count, 1);
    for (double v : out) EXPECT_EQ(v, 1.0);
}

TEST(array_evaluation, pools_and_copies_are_reused_until_the_thread_count_changes) {
    real_t f = copy_ids(4);
    auto& base = base_of(f);
    array_t<double> out(1000);
    f.getp()->evaluate_array(ramp(1000), out, false);
    const auto pool = base.thread_pool();
    const auto copies = base.worker_copies();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->worker_count(), 3u);
    f.getp()->evaluate_array(ramp(1000), out, false);
    EXPECT_EQ(base.thread_pool(), pool);
    const auto again = base.worker_copies();
    ASSERT_EQ(again.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(again[i].get_hash_int(), copies[i].get_hash_int());

    f.getp()->set_num_threads(8);
    EXPECT_EQ(base.thread_pool(), nullptr);
    EXPECT_TRUE(base.worker_copies().empty());
    f.getp()->evaluate_array(ramp(1000), out, false);
    ASSERT_NE(base.thread_pool(), nullptr);
    EXPECT_NE(base.thread_pool(), pool);
    EXPECT_EQ(base.thread_pool()->worker_count(), 7u);
    EXPECT_EQ(base.worker_copies().size(), 8u);
    for (const auto& copy : base.worker_copies())
        for (const auto& old : copies) EXPECT_NE(copy.get_hash_int(), old.get_hash_int());
}

// Worker copies share the functor's free parameters: a new value reaches every piece without
// new copies.
TEST(array_evaluation, worker_copies_follow_parameter_values) {
    using ulvane::core::entities::parameter_h;
    auto p = parameter_t::make_from_handler(std::make_unique<parameter_h<parameter_t>>("p", 1.0));
    real_t f = node<plus_node_h>(dear_probe(variable_t("x")), p);
    f.getp()->set_num_threads(4);
    array_t<double> out(1000);
    f.getp()->evaluate_array(ramp(1000), out, false);
    const auto copies = base_of(f).worker_copies();
    ASSERT_EQ(copies.size(), 4u);
    p.getp()->set_value(7.0, true, true);
    f.getp()->evaluate_array(ramp(1000), out, false);
    for (std::size_t k = 0; k < 1000; ++k) ASSERT_EQ(out[k], static_cast<double>(k) + 7.0) << k;
    const auto again = base_of(f).worker_copies();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(again[i].get_hash_int(), copies[i].get_hash_int());
}

// The mend: a structural change drops the worker copies, so that no chunk runs on a copy of the
// old structure; the pool stays.
TEST(array_evaluation, a_structural_change_drops_the_worker_copies) {
    using ulvane::core::entities::parameter_h;
    auto p = parameter_t::make_from_handler(std::make_unique<parameter_h<parameter_t>>("p", 1.0));
    auto q = parameter_t::make_from_handler(std::make_unique<parameter_h<parameter_t>>("q", 1000.0));
    real_t f = node<plus_node_h>(dear_probe(variable_t("x")), p);
    f.getp()->set_num_threads(4);
    array_t<double> out(1000);
    f.getp()->evaluate_array(ramp(1000), out, false);
    const auto pool = base_of(f).thread_pool();
    ASSERT_EQ(base_of(f).worker_copies().size(), 4u);

    f.replace_parameter(p, q);
    EXPECT_TRUE(base_of(f).worker_copies().empty());
    EXPECT_FALSE(base_of(f).point_cost().known());
    f.getp()->evaluate_array(ramp(1000), out, false);
    for (std::size_t k = 0; k < 1000; ++k) EXPECT_EQ(out[k], 1000.0 + static_cast<double>(k)) << k;
    EXPECT_EQ(base_of(f).thread_pool(), pool);
}

TEST(array_evaluation, a_cancellable_serial_evaluation_polls_every_1024_points) {
    for (std::size_t points : {1023u, 5000u}) {
        real_t f = probe(variable_t("x"));
        f.getp()->set_num_threads(1);
        f.getp()->cancel();
        array_t<double> out = unwritten_output(points);
        EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(points), out, true); }), cancelled);
        for (std::size_t k = 0; k < points; ++k)
            EXPECT_EQ(out[k], k < 1023 ? static_cast<double>(k) : unwritten) << points << " points, point " << k;
        // Until cleared, every cancellable evaluation fails; one that is not cancellable ignores it.
        EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(points), out, true); }), cancelled);
        f.getp()->evaluate_array(ramp(points), out, false);
        EXPECT_EQ(out[points - 1], static_cast<double>(points - 1));
        f.getp()->clear_cancel();
        EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(points), out, true); }), "<no exception>");
    }
}

// With enough points for two a thread, the flag is read before anything is evaluated, whether
// the work then goes to the pool or not.
TEST(array_evaluation, a_parallel_evaluation_that_finds_the_flag_set) {
    for (const std::size_t points : {8u, 1000u}) {
        real_t f = dear_probe(variable_t("x"));
        f.getp()->set_num_threads(4);
        f.getp()->cancel();
        array_t<double> out = unwritten_output(points);
        EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(points), out, true); }), cancelled);
        for (double v : out) EXPECT_EQ(v, unwritten);
        EXPECT_EQ(base_of(f).thread_pool(), nullptr);
        // The mend: without cancellation every point is evaluated, as on the serial path.
        for (int call = 0; call < 2; ++call) {
            f.getp()->evaluate_array(ramp(points), out, false);
            for (std::size_t k = 0; k < points; ++k) EXPECT_EQ(out[k], static_cast<double>(k));
        }
        EXPECT_EQ(base_of(f).thread_pool() != nullptr, points == 1000);
        EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(points), out, true); }), cancelled);
    }
}

// Every thread stops at the first point of its first piece until the cancel: each then ends the
// piece it is on, and no other piece is started.
TEST(array_evaluation, a_cancel_reaches_the_pieces_of_a_running_evaluation) {
    constexpr std::size_t points = 8192;
    std::atomic<bool> armed{false}, released{false};
    std::atomic<std::size_t> stopped{0}, piece{0};
    real_t f = dear_probe(variable_t("x"), [&](double x) {
        if (!armed || static_cast<std::size_t>(x) % piece != 0) return;
        ++stopped;
        while (!released) std::this_thread::yield();
    });
    f.getp()->set_num_threads(4);
    const piece_split split = warm_up(f, points);
    piece = split.piece;
    ASSERT_EQ(points % split.piece, 0u);
    ASSERT_GT(split.count(), 4u);
    armed = true;
    array_t<double> out = unwritten_output(points);
    std::string error;
    std::thread evaluation([&] { error = error_of([&] { f.getp()->evaluate_array(ramp(points), out, true); }); });
    while (stopped < 4) std::this_thread::yield();
    f.getp()->cancel();
    released = true;
    evaluation.join();
    EXPECT_EQ(error, cancelled);
    EXPECT_EQ(stopped, 4u);
    std::size_t written = 0;
    for (std::size_t i = 0; i < split.count(); ++i) {
        const bool whole = out[split.first(i)] != unwritten;
        for (std::size_t k = split.first(i); k < split.first(i) + split.size(i); ++k)
            EXPECT_EQ(out[k] != unwritten, whole) << "piece " << i << ", point " << k;
        written += whole ? 1 : 0;
    }
    EXPECT_EQ(written, 4u);
    // Every worker copy was cancelled with it, and is cleared with it.
    array_t<double> one(1);
    armed = false;
    for (auto& copy : base_of(f).worker_copies())
        EXPECT_EQ(error_of([&] { copy.getp()->evaluate_array(ramp(1), one, true); }), cancelled);
    f.getp()->clear_cancel();
    for (auto& copy : base_of(f).worker_copies())
        EXPECT_EQ(error_of([&] { copy.getp()->evaluate_array(ramp(1), one, true); }), "<no exception>");
}

struct thrown_at {
    double x;
    int kind;  // 0 out_of_range, 1 runtime_error, 2 something that is no std::exception
};

// Throws at the given points once armed.
real_t throwing(std::vector<thrown_at> throws, const std::atomic<bool>& armed) {
    return dear_probe(variable_t("x"), [throws, &armed](double x) {
        if (!armed) return;
        for (const thrown_at& t : throws) {
            if (x != t.x) continue;
            const std::string text = "thrown at " + std::to_string(static_cast<int>(x));
            if (t.kind == 0) throw std::out_of_range(text);
            if (t.kind == 1) throw std::runtime_error(text);
            throw 42;
        }
    });
}

// The piece of the lowest failing point reports; every piece runs to its end or to its failure.
TEST(array_evaluation, the_lowest_failing_piece_reports) {
    struct row {
        std::vector<thrown_at> throws;
        std::string error;
    };
    const row rows[] = {
        {{{2500, 0}, {1500, 1}}, "thrown at 1500"},
        {{{3500, 1}, {500, 0}, {1500, 2}}, "thrown at 500"},
        {{{1500, 2}, {2500, 1}}, "Unknown exception in worker thread"},
        {{{3999, 1}}, "thrown at 3999"},
    };
    constexpr std::size_t points = 4000;
    for (const row& r : rows) {
        std::atomic<bool> armed{false};
        real_t f = throwing(r.throws, armed);
        f.getp()->set_num_threads(4);
        const piece_split split = warm_up(f, points);
        armed = true;
        array_t<double> out = unwritten_output(points);
        EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(points), out, false); }), r.error);
        for (std::size_t k = 0; k < points; ++k) {
            const std::size_t first = k / split.piece * split.piece;
            const bool failed_before = std::any_of(r.throws.begin(), r.throws.end(), [&](const thrown_at& t) {
                return t.x >= static_cast<double>(first) && t.x <= static_cast<double>(k);
            });
            EXPECT_EQ(out[k], failed_before ? unwritten : static_cast<double>(k)) << "point " << k;
        }
        // The pool and the copies stay, and the next evaluation is parallel again.
        const auto pool = base_of(f).thread_pool();
        EXPECT_EQ(base_of(f).worker_copies().size(), 4u);
        EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(points), out, false); }), r.error);
        EXPECT_EQ(base_of(f).thread_pool(), pool);
    }
}

TEST(array_evaluation, a_nested_evaluation_of_the_same_type_runs_serially) {
    // Each over a variable of its own: they may run at the same time.
    real_t inner_a = dear_probe(variable_t("u")), inner_b = dear_probe(variable_t("u"));
    for (real_t* inner : {&inner_a, &inner_b}) inner->getp()->set_num_threads(4);
    std::vector<double> sums(2);
    const auto evaluate_inner = [](real_t& inner) {
        array_t<double> out(1000);
        inner.getp()->evaluate_array(ramp(1000), out, false);
        double sum = 0.0;
        for (double v : out) sum += v;
        return sum;
    };
    // Beyond the points that the first evaluation times on the calling thread.
    real_t outer = dear_probe(variable_t("x"), [&](double x) {
        if (x == 300.0) sums[0] = evaluate_inner(inner_a);
        if (x == 700.0) sums[1] = evaluate_inner(inner_b);
    });
    outer.getp()->set_num_threads(4);
    array_t<double> out(1000);
    outer.getp()->evaluate_array(ramp(1000), out, false);
    EXPECT_NE(base_of(outer).thread_pool(), nullptr);
    EXPECT_EQ(sums, (std::vector<double>{499500.0, 499500.0}));
    EXPECT_EQ(base_of(inner_a).thread_pool(), nullptr);
    EXPECT_EQ(base_of(inner_b).thread_pool(), nullptr);
    // Outside the parallel section the same functor goes parallel again.
    evaluate_inner(inner_a);
    EXPECT_NE(base_of(inner_a).thread_pool(), nullptr);
}

// A stand-in for the interpreter lock: each thread holds it or not.
class interpreter_lock_test : public ::testing::Test {
protected:
    static inline thread_local bool held = false;
    static inline std::atomic<int> releases{0}, restores{0};
    static inline int saved_state = 0;

    static bool holds() { return held; }
    static void* release() {
        if (!held) return nullptr;
        held = false;
        ++releases;
        return &saved_state;
    }
    static void restore(void* state) {
        EXPECT_EQ(state, &saved_state);
        held = true;
        ++restores;
    }

    void SetUp() override {
        releases = 0;
        restores = 0;
        held = true;
        ulvane::core::functor::install_interpreter_lock_hooks(&m_hooks);
    }
    void TearDown() override {
        ulvane::core::functor::install_interpreter_lock_hooks(nullptr);
        held = false;
    }

private:
    const interpreter_lock_hooks_t m_hooks{holds, release, restore};
};

// Past the points that a first evaluation times on the calling thread, with the lock held.
TEST_F(interpreter_lock_test, a_parallel_evaluation_releases_the_lock_for_its_whole_length) {
    std::atomic<bool> armed{true};
    std::atomic<int> held_at{0};
    real_t f = throwing({{3000, 1}}, armed);
    real_t g = dear_probe(variable_t("x"), [&](double x) {
        if (x >= 256 && held) ++held_at;
    });
    for (real_t* h : {&f, &g}) h->getp()->set_num_threads(4);
    array_t<double> out(4000);
    g.getp()->evaluate_array(ramp(4000), out, false);
    EXPECT_EQ(held_at, 0);
    EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(4000), out, false); }), "thrown at 3000");
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(restores, 2);
    EXPECT_TRUE(held);
}

TEST_F(interpreter_lock_test, a_serial_evaluation_keeps_the_lock) {
    bool held_at_point = false;
    real_t f = probe(variable_t("x"), [&](double) { held_at_point = held; });
    f.getp()->set_num_threads(1);
    array_t<double> out(40);
    f.getp()->evaluate_array(ramp(40), out, false);
    EXPECT_TRUE(held_at_point);
    EXPECT_EQ(releases, 0);
}

// A first call of few points learns the time of a point, on one thread as on several, so that
// from the second call on each call whose work reaches 20 us releases the lock: 40 points of 1 us
// do, 8 cheap points do not. Released or not, the values and the cell left are those of the points.
TEST_F(interpreter_lock_test, calls_of_few_points_release_the_lock_from_the_second_on_when_their_work_repays_it) {
    struct row {
        int threads;
        std::chrono::nanoseconds cost;
        std::size_t points;
        int releases_after[3];
    };
    const row rows[] = {
        {1, dear, 40, {0, 1, 2}},
        {4, dear, 40, {0, 1, 2}},
        {1, 0ns, 8, {0, 0, 0}},
        {4, 0ns, 8, {0, 0, 0}},
    };
    for (const row& r : rows) {
        releases = 0;
        restores = 0;
        const variable_t x("x");
        real_t f = probe(x, [&](double) { spend(r.cost); });
        f.getp()->set_num_threads(r.threads);
        for (int call = 0; call < 3; ++call) {
            SCOPED_TRACE(testing::Message() << r.threads << " threads, " << r.points << " points, call " << call);
            array_t<double> out = unwritten_output(r.points);
            f.getp()->evaluate_array(ramp(r.points), out, false);
            EXPECT_EQ(releases, r.releases_after[call]);
            for (std::size_t k = 0; k < r.points; ++k) ASSERT_EQ(out[k], static_cast<double>(k));
            EXPECT_EQ(x.value(), static_cast<double>(r.points - 1));
        }
        EXPECT_EQ(restores, releases);
        EXPECT_TRUE(held);
    }
}

// The mend: only a thread that holds the lock releases it. A caller without it, and an evaluation
// of another value type nested in a chunk, release nothing.
TEST_F(interpreter_lock_test, only_a_holder_releases_the_lock) {
    using complex_t = functor_t<std::complex<double>>;
    complex_t inner = probe<std::complex<double>>(variable_t("u"), [](double) { spend(dear); });
    inner.getp()->set_num_threads(4);
    std::complex<double> sum = 0.0;
    real_t outer = dear_probe(variable_t("x"), [&](double x) {
        if (x != 500.0) return;
        array_t<double> coordinates = ramp(1000);
        array_t<std::complex<double>> values(1000);
        inner.getp()->evaluate_array(coordinates, values, false);
        for (const auto& v : values) sum += v;
    });
    outer.getp()->set_num_threads(4);
    array_t<double> out(1000);
    outer.getp()->evaluate_array(ramp(1000), out, false);
    EXPECT_EQ(sum, std::complex<double>(499500.0, 0.0));
    EXPECT_NE(base_of(outer).thread_pool(), nullptr);
    EXPECT_NE(dynamic_cast<base_h<std::complex<double>>&>(*inner.getp()).thread_pool(), nullptr);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(restores, 1);

    held = false;
    outer.getp()->evaluate_array(ramp(1000), out, false);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(restores, 1);
}

}  // namespace
