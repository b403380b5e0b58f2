#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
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
#include "ulvane/core/functor/functor_thread_pool.h"
#include "ulvane/core/functor/interpreter_lock.h"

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

real_t copy_ids(int threads) {
    real_t f(std::make_unique<copy_id_node_h>(variable_t("x")));
    f.getp()->set_num_threads(threads);
    return f;
}

// The lengths of the runs of equal results: with copy_id_node_h, the chunks.
std::vector<std::size_t> runs(const array_t<double>& out) {
    std::vector<std::size_t> lengths;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k == 0 || out[k] != out[k - 1])
            lengths.push_back(1);
        else
            ++lengths.back();
    }
    return lengths;
}

TEST(array_evaluation, one_contiguous_chunk_per_thread) {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    struct row {
        int threads;
        std::size_t points;
        std::vector<std::size_t> chunks;
    };
    const row rows[] = {
        {4, 7, {7}},
        {4, 8, {2, 2, 2, 2}},
        {4, 10, {3, 3, 2, 2}},
        {1, 1000, {1000}},
        {128, 255, {255}},
        {128, 256, std::vector<std::size_t>(128, 2)},
        // As many as the hardware offers.
        {0, 2 * hardware, hardware == 1 ? std::vector<std::size_t>{2} : std::vector<std::size_t>(hardware, 2)},
    };
    ASSERT_LE(hardware, 128u);
    for (const row& r : rows) {
        real_t f = copy_ids(r.threads);
        array_t<double> out = unwritten_output(r.points);
        f.getp()->evaluate_array(ramp(r.points), out, false);
        EXPECT_EQ(runs(out), r.chunks) << r.threads << " threads, " << r.points << " points";
        // A serial evaluation runs on the functor itself; in parallel every chunk, chunk 0 too,
        // runs on a copy of its own.
        const bool parallel = r.chunks.size() > 1;
        EXPECT_EQ(out[0] == f.getp()->evaluate(), !parallel);
        EXPECT_EQ(base_of(f).worker_copies().size(), parallel ? r.chunks.size() : 0);
        EXPECT_EQ(base_of(f).thread_pool() != nullptr, r.chunks.size() > 1);
    }
}

// The coordinate value of point k, variable i: varied, none zero.
double coordinate(std::size_t k, std::size_t i) { return 1.0 + std::fmod(0.37 * static_cast<double>(3 * k + i), 5.0); }

TEST(array_evaluation, parallel_results_are_the_serial_ones_bit_for_bit) {
    variable_t x("x"), y("y"), z("z");
    const auto expression = [](double x, double y, double z) { return (x * y + z) * (x - z) / y; };
    real_t f = (probe(x) * probe(y) + probe(z)) * (probe(x) - probe(z)) / probe(y);
    const std::size_t points = 10007;
    array_t<double> coordinates(3 * points);
    std::vector<double> expected(points);
    for (std::size_t k = 0; k < points; ++k) {
        for (std::size_t i = 0; i < 3; ++i) coordinates[3 * k + i] = coordinate(k, i);
        expected[k] = expression(coordinate(k, 0), coordinate(k, 1), coordinate(k, 2));
    }
    for (int threads : {1, 3, 8}) {
        f.getp()->set_num_threads(threads);
        array_t<double> out(points);
        f.getp()->evaluate_array(coordinates, out, true);
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), points * sizeof(double)), 0) << threads << " threads";
    }
}

// The pool's workers do not exist in a forked child: the child makes a pool of its own, and
// leaves the parent's behind unjoined, rather than wait for them forever.
TEST(array_evaluation, a_forked_child_makes_its_own_pool) {
    real_t f = probe(variable_t("x"));
    f.getp()->set_num_threads(4);
    array_t<double> out = unwritten_output(100);
    f.getp()->evaluate_array(ramp(100), out, false);
    const auto parent_pool = base_of(f).thread_pool();
    ASSERT_NE(parent_pool, nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);  // a hang ends the child by a signal
        array_t<double> again = unwritten_output(100);
        f.getp()->evaluate_array(ramp(100), again, false);
        bool same = base_of(f).thread_pool() != parent_pool && !parent_pool->made_in_this_process();
        for (std::size_t k = 0; k < 100; ++k) same = same && again[k] == static_cast<double>(k);
        f = real_t();  // destroys the child's pool; the parent's stays behind
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parent_pool->made_in_this_process());
}

TEST(array_evaluation, the_variables_keep_the_last_point_of_chunk_0) {
    variable_t x("x");
    real_t f = probe(x);
    f.getp()->set_num_threads(4);
    array_t<double> out(10);
    f.getp()->evaluate_array(ramp(10), out, false);
    EXPECT_EQ(x.value(), 2.0);
    EXPECT_EQ(out[9], 9.0);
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
    array_t<double> out(100);
    f.getp()->evaluate_array(ramp(100), out, false);
    const auto pool = base.thread_pool();
    const auto copies = base.worker_copies();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->worker_count(), 3u);
    array_t<double> first(100);
    first.copy(out);
    f.getp()->evaluate_array(ramp(100), out, false);
    EXPECT_EQ(base.thread_pool(), pool);
    EXPECT_EQ(runs(out), runs(first));
    for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ(out[k], first[k]);

    f.getp()->set_num_threads(8);
    EXPECT_EQ(base.thread_pool(), nullptr);
    EXPECT_TRUE(base.worker_copies().empty());
    f.getp()->evaluate_array(ramp(100), out, false);
    ASSERT_NE(base.thread_pool(), nullptr);
    EXPECT_NE(base.thread_pool(), pool);
    EXPECT_EQ(base.thread_pool()->worker_count(), 7u);
    EXPECT_EQ(runs(out).size(), 8u);
    for (const auto& copy : base.worker_copies())
        for (const auto& old : copies) EXPECT_NE(copy.get_hash_int(), old.get_hash_int());
}

// The mend: a structural change drops the worker copies, so that no chunk runs on a copy of the
// old structure; the pool stays.
TEST(array_evaluation, a_structural_change_drops_the_worker_copies) {
    using ulvane::core::entities::parameter_h;
    auto p = parameter_t::make_from_handler(std::make_unique<parameter_h<parameter_t>>("p", 1.0));
    auto q = parameter_t::make_from_handler(std::make_unique<parameter_h<parameter_t>>("q", 1000.0));
    real_t f = node<plus_node_h>(probe(variable_t("x")), p);
    f.getp()->set_num_threads(4);
    array_t<double> out(40);
    f.getp()->evaluate_array(ramp(40), out, false);
    const auto pool = base_of(f).thread_pool();
    ASSERT_EQ(base_of(f).worker_copies().size(), 4u);

    f.replace_parameter(p, q);
    EXPECT_TRUE(base_of(f).worker_copies().empty());
    f.getp()->evaluate_array(ramp(40), out, false);
    for (std::size_t k = 0; k < 40; ++k) EXPECT_EQ(out[k], 1000.0 + static_cast<double>(k)) << k;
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

TEST(array_evaluation, a_parallel_evaluation_that_finds_the_flag_set) {
    real_t f = probe(variable_t("x"));
    f.getp()->set_num_threads(4);
    f.getp()->cancel();
    array_t<double> out = unwritten_output(100);
    EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(100), out, true); }), cancelled);
    for (double v : out) EXPECT_EQ(v, unwritten);
    EXPECT_EQ(base_of(f).thread_pool(), nullptr);
    // The mend: without cancellation every point is evaluated, as on the serial path.
    f.getp()->evaluate_array(ramp(100), out, false);
    for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ(out[k], static_cast<double>(k));
}

TEST(array_evaluation, a_cancel_reaches_the_chunks_of_a_running_evaluation) {
    real_t f;
    std::atomic<bool> reached{false}, released{false};
    f = probe(variable_t("x"), [&](double x) {
        if (x != 0.0) return;
        reached = true;
        while (!released) std::this_thread::yield();
    });
    f.getp()->set_num_threads(4);
    const std::size_t points = 4 * 2048;
    array_t<double> out = unwritten_output(points);
    std::string error;
    std::thread evaluation([&] { error = error_of([&] { f.getp()->evaluate_array(ramp(points), out, true); }); });
    while (!reached) std::this_thread::yield();
    f.getp()->cancel();
    released = true;
    evaluation.join();
    EXPECT_EQ(error, cancelled);
    EXPECT_EQ(out[1022], 1022.0);
    EXPECT_EQ(out[1023], unwritten);
    // Every worker copy was cancelled with it, and is cleared with it.
    array_t<double> one(1);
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

real_t throwing(std::vector<thrown_at> throws) {
    return probe(variable_t("x"), [throws](double x) {
        for (const thrown_at& t : throws) {
            if (x != t.x) continue;
            const std::string text = "thrown at " + std::to_string(static_cast<int>(x));
            if (t.kind == 0) throw std::out_of_range(text);
            if (t.kind == 1) throw std::runtime_error(text);
            throw 42;
        }
    });
}

// 4 threads over 40 points: chunks of 10, starting at 0, 10, 20, 30.
TEST(array_evaluation, the_lowest_failing_chunk_reports) {
    struct row {
        std::vector<thrown_at> throws;
        std::string error;
    };
    const row rows[] = {
        {{{25, 0}, {15, 1}}, "thrown at 15"},
        {{{35, 1}, {5, 0}, {15, 2}}, "thrown at 5"},
        {{{15, 2}, {25, 1}}, "Unknown exception in worker thread"},
        {{{39, 1}}, "thrown at 39"},
    };
    for (const row& r : rows) {
        real_t f = throwing(r.throws);
        f.getp()->set_num_threads(4);
        array_t<double> out = unwritten_output(40);
        EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(40), out, false); }), r.error);
        // Every chunk ran to its end or to its failure.
        const bool chunk_0_failed = std::any_of(r.throws.begin(), r.throws.end(), [](auto t) { return t.x < 10; });
        EXPECT_EQ(out[9], chunk_0_failed ? unwritten : 9.0);
        // The pool and the copies stay, and the next evaluation is parallel again.
        const auto pool = base_of(f).thread_pool();
        EXPECT_EQ(base_of(f).worker_copies().size(), 4u);
        EXPECT_NE(error_of([&] { f.getp()->evaluate_array(ramp(40), out, false); }), "<no exception>");
        EXPECT_EQ(base_of(f).thread_pool(), pool);
    }
}

TEST(array_evaluation, a_nested_evaluation_of_the_same_type_runs_serially) {
    // Each over a variable of its own: they run at the same time.
    real_t inner_on_caller = probe(variable_t("u")), inner_on_worker = probe(variable_t("u"));
    for (real_t* inner : {&inner_on_caller, &inner_on_worker}) inner->getp()->set_num_threads(4);
    std::vector<double> sums(2);
    const auto evaluate_inner = [](real_t& inner) {
        array_t<double> out(100);
        inner.getp()->evaluate_array(ramp(100), out, false);
        double sum = 0.0;
        for (double v : out) sum += v;
        return sum;
    };
    real_t outer = probe(variable_t("x"), [&](double x) {
        if (x == 0.0) sums[0] = evaluate_inner(inner_on_caller);
        if (x == 10.0) sums[1] = evaluate_inner(inner_on_worker);
    });
    outer.getp()->set_num_threads(4);
    array_t<double> out(40);
    outer.getp()->evaluate_array(ramp(40), out, false);
    EXPECT_NE(base_of(outer).thread_pool(), nullptr);
    EXPECT_EQ(sums, (std::vector<double>{4950.0, 4950.0}));
    EXPECT_EQ(base_of(inner_on_caller).thread_pool(), nullptr);
    EXPECT_EQ(base_of(inner_on_worker).thread_pool(), nullptr);
    // Outside the parallel section the same functor goes parallel again.
    evaluate_inner(inner_on_caller);
    EXPECT_NE(base_of(inner_on_caller).thread_pool(), nullptr);
}

// A stand-in for the interpreter lock: each thread holds it or not.
class interpreter_lock_test : public ::testing::Test {
protected:
    static inline thread_local bool held = false;
    static inline std::atomic<int> releases{0}, restores{0};
    static inline int saved_state = 0;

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
    const interpreter_lock_hooks_t m_hooks{release, restore};
};

TEST_F(interpreter_lock_test, a_parallel_evaluation_releases_the_lock_for_its_whole_length) {
    bool held_in_chunk_0 = true;
    real_t f = throwing({{30, 1}});
    real_t g = probe(variable_t("x"), [&](double x) {
        if (x == 0.0) held_in_chunk_0 = held;
    });
    for (real_t* h : {&f, &g}) h->getp()->set_num_threads(4);
    array_t<double> out(40);
    g.getp()->evaluate_array(ramp(40), out, false);
    EXPECT_FALSE(held_in_chunk_0);
    EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(ramp(40), out, false); }), "thrown at 30");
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

// The mend: only a thread that holds the lock releases it. A caller without it, and an evaluation
// of another value type nested in a chunk, release nothing.
TEST_F(interpreter_lock_test, only_a_holder_releases_the_lock) {
    using complex_t = functor_t<std::complex<double>>;
    complex_t inner = probe<std::complex<double>>(variable_t("u"));
    inner.getp()->set_num_threads(4);
    std::complex<double> sum = 0.0;
    real_t outer = probe(variable_t("x"), [&](double x) {
        if (x != 10.0) return;
        array_t<double> coordinates = ramp(100);
        array_t<std::complex<double>> values(100);
        inner.getp()->evaluate_array(coordinates, values, false);
        for (const auto& v : values) sum += v;
    });
    outer.getp()->set_num_threads(4);
    array_t<double> out(40);
    outer.getp()->evaluate_array(ramp(40), out, false);
    EXPECT_EQ(sum, std::complex<double>(4950.0, 0.0));
    EXPECT_NE(base_of(outer).thread_pool(), nullptr);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(restores, 1);

    held = false;
    outer.getp()->evaluate_array(ramp(40), out, false);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(restores, 1);
}

}  // namespace
