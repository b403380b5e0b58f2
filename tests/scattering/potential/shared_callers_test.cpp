// Potentials called as Python threads call them, with the interpreter lock held between calls:
// two threads evaluate potentials on shared wave-vector variables and a shared radius while a
// third writes the radius, so that every result is that of one radius, as in calls one after
// another.
#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scattering/potential/potentials.h"
#include "support/mutex_interpreter_lock.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/functor/evaluation_gate.h"
#include "ulvane/scattering/potential/potential_builders.h"

namespace {

using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using ulvane::scattering::source_t;
using ulvane::scattering::vertex_t;
using cplx = std::complex<double>;
using test_lock::mutex_interpreter_lock;
namespace p = ulvane::scattering::potential;
using potential_test::free_parameter;

constexpr std::size_t points = 3000;
// The writer alternates between these two values, so a correct result matches one of two reference
// evaluations.
constexpr double radii[] = {10.0, 12.0};

std::vector<vertex_t> positions(int count) {
    std::vector<vertex_t> placed;
    for (int i = 0; i < count; ++i) placed.push_back({free_parameter(7.0 * i), free_parameter(1), free_parameter(-2)});
    return placed;
}

// The columns qx, qy, qz, one point after another.
array_t<double> wave_vectors() {
    array_t<double> q(3 * points);
    // One running index over all 9000 entries makes the input the same on each call, with values
    // within ±0.4.
    for (std::size_t k = 0; k < q.size(); ++k) q[k] = 0.4 * std::sin(0.37 * static_cast<double>(k));
    return q;
}

// Raw bytes make the comparison bit for bit, so a last-digit difference, or -0.0 against 0.0,
// counts as a mismatch. Strings also have the ordering std::set needs, which std::complex lacks.
std::string bytes_of(const array_t<cplx>& values) {
    return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(cplx)};
}

std::string evaluated(p::cplx_functor_t& f, const array_t<double>& q) {
    array_t<cplx> out(points);
    f.getp()->evaluate_array(q, out, true);
    return bytes_of(out);
}

TEST(shared_callers, writes_from_another_thread_fall_between_evaluations) {
    const mutex_interpreter_lock lock;
    const variable_t qx("qx"), qy("qy"), qz("qz");
    parameter_t radius = free_parameter(radii[0]);
    const auto material = potential_test::amorphous({2.07e-6, -2.4e-8});
    std::vector<p::cplx_functor_t> functors;
    for (const int count : {6, 2})
        functors.push_back(p::make_sphere_potential(qx, qy, qz, material, source_t(), radius, free_parameter(0),
                                                    positions(count), "S", ""));
    const array_t<double> q = wave_vectors();
    for (const int threads : {1, 3}) {
        // The references are computed on this thread before the others start: per potential, one
        // byte string for radius 10.0 and one for 12.0.
        std::vector<std::set<std::string>> want(functors.size());
        for (std::size_t i = 0; i < functors.size(); ++i) {
            functors[i].getp()->set_num_threads(threads);
            for (const double r : radii) {
                radius.getp()->set_value(r, true, false);
                want[i].insert(evaluated(functors[i], q));
            }
        }
        std::vector<std::vector<std::string>> results(functors.size());
        std::vector<std::thread> callers;
        for (std::size_t i = 0; i < functors.size(); ++i)
            callers.emplace_back([&, i] {
                for (int call = 0; call < 16; ++call) {
                    // Taken afresh for each call, so the other caller and the writer can get in
                    // between the 16 evaluations.
                    const mutex_interpreter_lock::held held;
                    // Each caller appends only to its own element of results, whose outer vector
                    // keeps its size while the threads run.
                    results[i].push_back(evaluated(functors[i], q));
                }
            });
        std::thread writer([&] {
            for (int write = 0; write < 80; ++write) {
                const mutex_interpreter_lock::held held;
                // Comes before the write, with the lock already held: a radius changed in the
                // middle of an evaluation could give points of both radii, whose bytes match
                // neither reference.
                ulvane::core::functor::wait_for_evaluations_before_write();
                // Even writes set 10.0 and odd ones 12.0, so the first write already changes the
                // 12.0 left by the reference loop.
                radius.getp()->set_value(radii[write % 2], true, false);
            }
        });
        // Both joins precede the check, which reads results without a lock.
        for (auto& caller : callers) caller.join();
        writer.join();
        for (std::size_t i = 0; i < functors.size(); ++i)
            for (const std::string& result : results[i])
                EXPECT_EQ(want[i].count(result), 1u) << threads << " threads, potential " << i;
    }
}

}  // namespace
