// The block of a potential's positions, which its copies share: plain numbers make their coordinate
// parameters only when a visit asks for them, every copy and worker copy follows a write to a
// coordinate and hears it, a replacement reaches the potential it is made on alone, and a block of
// values is written as the parameters it stands for. Values are checked bit for bit against a
// fresh potential and against 16π·SLD·F_box·Σexp(−iq·r) worked out here. The scenarios that
// evaluate on worker threads run in a child process with a time limit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scattering/potential/potentials.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/scattering/potential/potential_builders.h"
#include "ulvane/scattering/potential/potentialh_h.h"

namespace {

using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using ulvane::scattering::source_t;
using ulvane::scattering::vertex_t;
using cplx = std::complex<double>;
namespace p = ulvane::scattering::potential;
using potential_h = p::potentialh_h<p::cplx_functor_t>;
using entity_t = potential_h::entity_interface_type;
using potential_test::free_parameter;

constexpr cplx sld{2.07e-6, -3.5e-8};
constexpr double d = 12.5;
// Enough work that an evaluation on 3 or 4 threads goes to the pool.
constexpr std::size_t points = 60000;

// Runs `scenario` in a forked child that a hang ends after a minute; its message, "" when all held.
std::string in_child(const std::function<std::string()>& scenario) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {
        close(pipe_ends[0]);
        alarm(60);
        const std::string message = scenario();
        const ssize_t written = write(pipe_ends[1], message.data(), message.size());
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status));
    return WEXITSTATUS(status) == 0 ? message : "the child failed to report";
}

// The points q_k, one after another, components within ±0.3.
array_t<double> wave_vectors() {
    array_t<double> q(3 * points);
    for (std::size_t k = 0; k < q.size(); ++k) q[k] = 0.3 * std::sin(0.37 * static_cast<double>(k));
    return q;
}

std::string bytes_of(p::cplx_functor_t f, int threads) {
    array_t<cplx> out(points);
    f.getp()->set_num_threads(threads);
    f.getp()->evaluate_array(wave_vectors(), out, false);
    return {reinterpret_cast<const char*>(out.data()), points * sizeof(cplx)};
}

double sinc(double t) { return t == 0 ? 1.0 : std::sin(t) / t; }

// The box of 10 x 20 x 30 at x = a and x = b: 16π·SLD·F_box(q)·(exp(−i qx a) + exp(−i qx b)).
cplx closed_form(const double* q, double a, double b) {
    const double f = 6000.0 * sinc(q[0] * 5) * sinc(q[1] * 10) * sinc(q[2] * 15);
    return 16.0 * M_PI * sld * f * (std::exp(cplx(0, -q[0] * a)) + std::exp(cplx(0, -q[0] * b)));
}

// "" when every point of the parallel evaluation is the closed form within 1e-13 of |V|.
std::string against_closed_form(p::cplx_functor_t& f, double a, double b) {
    array_t<cplx> out(points);
    f.getp()->evaluate_array(wave_vectors(), out, false);
    const array_t<double> q = wave_vectors();
    for (std::size_t k = 0; k < points; ++k) {
        const cplx want = closed_form(&q[3 * k], a, b);
        const double scale = 16.0 * M_PI * std::abs(sld) * 6000.0 * 2.0;
        if (std::abs(out[k] - want) > 1e-13 * scale) return "point " + std::to_string(k) + " off the closed form";
    }
    return "";
}

struct fixture_t {
    variable_t qx{"qx"}, qy{"qy"}, qz{"qz"};

    p::cplx_functor_t box(p::position_list_t positions) {
        const auto f = free_parameter;
        return p::make_box_potential(qx, qy, qz, potential_test::amorphous(sld), source_t(), f(10), f(20), f(30), f(0),
                                     f(0), f(0), std::move(positions), "b", "");
    }
    // The box at (a, 0, 0) and (b, 0, 0), given as plain numbers.
    p::cplx_functor_t fresh(double a, double b) { return box(p::position_list_t::of_values({a, 0, 0, b, 0, 0})); }
};

potential_h& node_of(const p::cplx_functor_t& f) { return dynamic_cast<potential_h&>(*f.get_shared()); }

// The coordinate parameters as the child visit reaches them: the last ones, x, y, z of each position.
std::vector<parameter_t> visited_coordinates(const p::cplx_functor_t& f) {
    std::vector<parameter_t> children;
    node_of(f).iterate_children(
        [&](entity_t* e) {
            if (auto* parameter = dynamic_cast<parameter_t*>(e)) children.push_back(*parameter);
        },
        0);
    const std::size_t n = 3 * node_of(f).positions().size();
    return {children.end() - static_cast<std::ptrdiff_t>(n), children.end()};
}

std::uint64_t block_of(const p::cplx_functor_t& f) { return node_of(f).positions().get_hash_int(); }

// How the positions are given, and the handle of the first x that a write goes through.
struct given_t {
    const char* name;
    bool values;
    std::function<p::position_list_t()> positions;
};

const given_t given[] = {
    {"plain numbers", true,
     [] {
         return p::position_list_t::of_values({d, 0, 0, -d, 0, 0});
     }},
    {"free parameters", false,
     [] {
         return std::vector<vertex_t>{{free_parameter(d), free_parameter(0), free_parameter(0)},
                                      {free_parameter(-d), free_parameter(0), free_parameter(0)}};
     }},
};

using scenario_t = std::function<std::string(fixture_t& t, p::cplx_functor_t& f, const given_t& row)>;

// The scenario on a box at (d, 0, 0) and (-d, 0, 0), for each way of giving the positions, each in
// a child process; it answers "" when all held.
void expect_in_child_for_each_given(const scenario_t& scenario) {
    for (const given_t& row : given) {
        const std::string message = in_child([&] {
            fixture_t t;
            auto f = t.box(row.positions());
            return scenario(t, f, row);
        });
        EXPECT_EQ(message, "") << row.name;
    }
}

// A deep copy and the worker copies share the block; a block of values makes no parameter for
// the copying, the wiring or the evaluations, and the parameters a visit makes are every copy's.
TEST(position_block, copies_share_the_block_and_its_parameters) {
    expect_in_child_for_each_given([](fixture_t&, p::cplx_functor_t& f, const given_t& row) -> std::string {
        p::cplx_functor_t copy(ulvane::core::deep_copy, f);
        bytes_of(f, 4);
        const auto workers = node_of(f).worker_copies();
        if (workers.size() < 4) return "no worker copies";
        for (const p::cplx_functor_t* holder : std::vector<const p::cplx_functor_t*>{&copy, &workers[0], &workers[3]})
            if (block_of(*holder) != block_of(f)) return "a copy holds a block of its own";
        if (node_of(f).positions().getp()->has_parameters() != !row.values) return "parameters made unasked";
        const std::vector<parameter_t> mine = visited_coordinates(f);
        const std::vector<parameter_t> theirs = visited_coordinates(workers[2]);
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (mine[i].get_hash_int() != theirs[i].get_hash_int()) return "a copy's parameter is another";
        return "";
    });
}

// A write to a coordinate reached through a visit: the next parallel evaluation, on the worker copies
// made before it, and a deep copy's are those of a fresh potential at the new position, bit for bit,
// and the closed form, before and after.
TEST(position_block, copies_follow_a_write_to_a_position) {
    expect_in_child_for_each_given([](fixture_t& t, p::cplx_functor_t& f, const given_t&) -> std::string {
        p::cplx_functor_t copy(ulvane::core::deep_copy, f);
        if (bytes_of(f, 4) != bytes_of(t.fresh(d, -d), 1)) return "not the fresh potential's values";
        if (std::string error = against_closed_form(f, d, -d); !error.empty()) return error;
        visited_coordinates(f)[0].getp()->set_value(3.0, true, false);
        const std::string moved = bytes_of(t.fresh(3.0, -d), 1);
        if (bytes_of(f, 4) != moved) return "the worker copies missed the write";
        if (bytes_of(copy, 4) != moved) return "the deep copy missed the write";
        return against_closed_form(f, 3.0, -d);
    });
}

// Each write reaches the potential, a deep copy and every worker copy once.
TEST(position_block, a_position_write_reaches_the_potential_and_its_copies_once) {
    expect_in_child_for_each_given([](fixture_t&, p::cplx_functor_t& f, const given_t&) -> std::string {
        bytes_of(f, 3);
        std::vector<p::cplx_functor_t> heard = node_of(f).worker_copies();
        heard.push_back(f);
        heard.emplace_back(ulvane::core::deep_copy, f);
        std::vector<int> counts(heard.size(), 0);
        std::vector<ulvane::core::scoped_connection_t> connections;
        for (std::size_t i = 0; i < heard.size(); ++i)
            connections.push_back(heard[i].bind(ulvane::core::value_changed_event, [&counts, i] { ++counts[i]; }));
        for (parameter_t coordinate : visited_coordinates(f)) {
            std::fill(counts.begin(), counts.end(), 0);
            coordinate.getp()->set_value(coordinate.getp()->get_value() + 0.5, true, false);
            for (std::size_t i = 0; i < counts.size(); ++i)
                if (counts[i] != 1) return "holder " + std::to_string(i) + " heard " + std::to_string(counts[i]);
        }
        return "";
    });
}

// A replaced coordinate is replaced for the potential it is replaced on alone, which then holds a
// block of its own; the other keeps the old parameter, and each hears its own.
TEST(position_block, a_replacement_reaches_the_potential_it_is_made_on_alone) {
    fixture_t t;
    auto original = t.box(given[1].positions());
    p::cplx_functor_t copy(ulvane::core::deep_copy, original);
    parameter_t old = visited_coordinates(original)[0];
    parameter_t moved = free_parameter(1.0);
    copy.replace_parameter(old, moved);
    EXPECT_NE(block_of(copy), block_of(original));
    EXPECT_EQ(visited_coordinates(original)[0].get_hash_int(), old.get_hash_int());
    EXPECT_EQ(visited_coordinates(copy)[0].get_hash_int(), moved.get_hash_int());
    int heard_by_original = 0, heard_by_copy = 0;
    const auto a = original.bind(ulvane::core::value_changed_event, [&] { ++heard_by_original; });
    const auto b = copy.bind(ulvane::core::value_changed_event, [&] { ++heard_by_copy; });
    old.getp()->set_value(-4.0, true, false);
    EXPECT_EQ(heard_by_original, 1);
    EXPECT_EQ(heard_by_copy, 0);
    moved.getp()->set_value(2.0, true, false);
    EXPECT_EQ(heard_by_original, 1);
    EXPECT_EQ(heard_by_copy, 1);
    EXPECT_EQ(bytes_of(copy, 1), bytes_of(t.fresh(2.0, -d), 1));
    EXPECT_EQ(bytes_of(original, 1), bytes_of(t.fresh(-4.0, -d), 1));
}

// The record of a block of values is that of free parameters as a plain number given for a
// parameter makes them (no name, limits v -/+ |v|/2), and writing it makes none; it reads back as
// those parameters.
TEST(position_block, a_block_of_values_is_written_as_its_parameters) {
    namespace sz = ulvane::core::serialization;
    ulvane::core::entities::register_setting_classes();
    ulvane::core::entities::register_parameter_classes();
    const std::vector<double> values{1.0, 2.0, -3.5, 0.25, 1e5, 0.0};
    std::vector<vertex_t> vertices;
    const auto plain = [](double v) {
        return parameter_t(std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>("", v));
    };
    for (std::size_t i = 0; i < values.size(); i += 3)
        vertices.push_back({plain(values[i]), plain(values[i + 1]), plain(values[i + 2])});
    const auto block = p::position_list_t::of_values(values);
    const auto record_of = [](const p::position_list_t& positions) {
        return archive_bytes::write([&](sz::output_archive_t& ar) { sz::save_position_list_t(ar, positions); });
    };
    const std::string written = record_of(block);
    EXPECT_EQ(archive_bytes::hex(written), archive_bytes::hex(record_of(p::position_list_t(vertices))));
    EXPECT_FALSE(block.getp()->has_parameters());
    p::position_list_t loaded;
    archive_bytes::read(written, [&](sz::input_archive_t& ar) { sz::load_position_list_t(ar, loaded); });
    ASSERT_EQ(loaded.size(), 2u);
    const auto& coordinates = loaded.getp()->coordinates();
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(coordinates[i].getp()->get_value(), values[i]) << i;
}

}  // namespace
