/*
 * Checks the specular reflectivity calculators, unpolarised and polarised, against reference
 * results: characteristic matrices, the Névot-Croce recursion, closed forms for one interface and
 * the first-order sum of steps. A typical test builds a multilayer from slabs or free parameters,
 * wraps a calculator around it and a variable Q, sets Q and compares the value with the squared
 * modulus of a reference amplitude taken at k = Q/2. Parameters, settings and variables act as
 * shared handles, so a change made through the test's own handle reaches a calculator already
 * built. Other tests take the calculators through deep copies, archives, several threads and
 * samples they must refuse. Values spoilt to provoke a refusal are put back before the next pass
 * of a loop, which uses the same sample again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scattering/reflectivity/magnetic_reflectometry.h"
#include "scattering/reflectivity/specular_calculators.h"
#include "support/archive_bytes.h"
#include "support/thread_stack.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/scattering/reflectivity/pnr_maranville_h.h"
#include "ulvane/scattering/reflectivity/pnr_specrefl_h.h"
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"

namespace {

using namespace reflectometry;
namespace rf = ulvane::scattering::reflectivity;
namespace sz = ulvane::core::serialization;
using test_functors::operator*;
using archive_bytes::u32;
using archive_bytes::with_setting_value;
using ulvane::core::array_t;

class specrefl_test : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, so the registrations are in
    // place for the tests that save and load functors.
    static void SetUpTestSuite() {
        register_sample_test_classes();
        rf::register_reflectivity_classes();
    }
};

// A calculator of the reflectivity of `sample` at the value of the variable q.
template <class H>
real_t calculator(const variable_t& q, const multilayer_t& sample, source_t source = neutrons()) {
    // The node reads Q through a probe of the caller's variable, so a later q.set_value() moves
    // the point at which it evaluates.
    return real_t(std::make_unique<H>(test_functors::probe(q), sample, std::move(source)));
}

// A calculator together with the variable it reads. The default initialiser makes a fresh Q for
// each object, so calculators compared side by side do not move each other's point. Copies of the
// object share the variable, which is why these can be returned by value and kept in a vector.
struct evaluated {
    variable_t q{"Q"};
    real_t calculator;

    double at(double value) {
        q.set_value(value);
        return calculator.getp()->evaluate();
    }
};

template <class H>
evaluated of(const multilayer_t& sample, source_t source = neutrons()) {
    evaluated e;
    // The calculator has to be built on e.q itself, since at() moves that variable and no other.
    e.calculator = calculator<H>(e.q, sample, std::move(source));
    return e;
}

// Evenly spaced points with both ends included: q_grid(0.005, 0.3, 591) has a step of 0.295 / 590
// = 0.0005. At least two points are needed, because the step divides by points − 1.
std::vector<double> q_grid(double from, double to, int points) {
    std::vector<double> qs;
    for (int i = 0; i < points; ++i) qs.push_back(from + (to - from) * i / (points - 1));
    return qs;
}

// The fields of a slab are SLD, thickness and roughness in that order. The outer media extend
// without end, so their thickness is given as 0.
const slab vacuum{0.0, 0.0}, silicon{si_sld, 0.0};
const std::vector<slab> nickel_film{{ni_sld, 500.0}};

TEST_F(specrefl_test, a_nickel_film_on_silicon_follows_the_characteristic_matrices) {
    const multilayer_t sample = sample_of(vacuum, nickel_film, silicon);
    evaluated parratt = of<parratt_h>(sample), dynamic = of<dynamic_h>(sample), lr = of<matrix_lr_h>(sample);
    // The critical Q of silicon, from kz² = k² − 4π·SLD = 0 with k = Q/2. Below it the wave in the
    // substrate is evanescent and nothing here absorbs, so R is 1 whatever the film does.
    const double edge = 4.0 * std::sqrt(M_PI * si_sld);
    for (double q : q_grid(0.005, 0.3, 591)) {
        const double expected = std::norm(abeles_t(q / 2.0, 0.0, nickel_film, si_sld).r);
        for (evaluated* e : {&parratt, &dynamic, &lr}) {
            const double r = e->at(q);
            if (q < edge) {
                EXPECT_NEAR(r, 1.0, 1e-12) << q;
            }
            // The relative bound is applied only where R is measurable. In deep fringe minima the
            // amplitude is a small difference of larger terms, and rounding would dominate a
            // relative error.
            if (expected > 1e-10) {
                EXPECT_LE(std::abs(r - expected), 1e-10 * expected) << q << ": " << r << " vs " << expected;
            }
        }
    }
}

TEST_F(specrefl_test, a_bare_substrate_gives_fresnel_and_one_rough_interface_its_closed_form) {
    const double sigma = 4.0;
    const multilayer_t sharp = sample_of(vacuum, {}, silicon);
    const multilayer_t rough = sample_of(vacuum, {}, {si_sld, 0.0, sigma});
    const double qc = 4.0 * std::sqrt(M_PI * si_sld);
    evaluated bare = of<parratt_h>(sharp);
    for (double q : q_grid(0.002, 0.3, 150)) {
        // The cast to complex matters below the edge, where the argument is negative: the root
        // becomes imaginary and the ratio has modulus 1, while a real square root would give NaN.
        // Here q and root stand for 2k and 2kz, and the factors of 2 cancel.
        const c root = std::sqrt(c(q * q - qc * qc));
        EXPECT_NEAR(bare.at(q), std::norm((q - root) / (q + root)), 1e-15) << q;
    }
    evaluated parratt = of<parratt_h>(rough), dynamic = of<dynamic_h>(rough), lr = of<matrix_lr_h>(rough);
    for (double q : q_grid(0.002, 0.3, 150)) {
        const double k = q / 2.0;
        const c kz = normal_wave_number(k, si_sld, 0.0);
        // Fresnel reflectivity times the Névot-Croce factor. Above the edge the factor is
        // exp(−4·k·kz·σ²): with k and kz both near 0.05 and σ = 4 it is about exp(−0.16) = 0.85.
        // Below the edge kz is imaginary, the exponential has modulus 1 and roughness leaves total
        // reflection untouched.
        const double expected = std::norm((k - kz) / (k + kz)) * std::norm(std::exp(-2.0 * k * kz * sigma * sigma));
        for (evaluated* e : {&parratt, &dynamic, &lr}) {
            const double r = e->at(q);
            EXPECT_LE(std::abs(r - expected), 1e-13 * expected) << q;
            // Compared bit for bit: the sign of Q must drop out before any arithmetic that could
            // round differently.
            EXPECT_EQ(e->at(-q), r) << q;
        }
    }
}

TEST_F(specrefl_test, q_zero_and_nan_are_evaluated_at_the_floor) {
    const multilayer_t sample = sample_of(vacuum, nickel_film, {si_sld, 0.0, 3.0});
    evaluated parratt = of<parratt_h>(sample), kinematic = of<kinematic_h>(sample), dynamic = of<dynamic_h>(sample),
              lr = of<matrix_lr_h>(sample);
    // Zero of either sign and NaN have to give the very bits of the evaluation at the floor.
    // Without a floor the kinematic steps, which divide by 4k², would have no finite value at Q =
    // 0.
    for (evaluated* e : {&parratt, &kinematic, &dynamic, &lr}) {
        const double floor = e->at(2.220446049250313e-15);
        EXPECT_TRUE(std::isfinite(floor));
        EXPECT_EQ(e->at(0.0), floor);
        EXPECT_EQ(e->at(-0.0), floor);
        EXPECT_EQ(e->at(std::numeric_limits<double>::quiet_NaN()), floor);
    }
    // At the floor Q lies far below the critical edge of a substrate that does not absorb, so the
    // Parratt result is total reflection.
    EXPECT_NEAR(parratt.at(0.0), 1.0, 1e-12);
}

TEST_F(specrefl_test, dynamic_equals_parratt_with_roughness) {
    // Both carry the Névot-Croce reflection coefficient: m/p = r0 exp(−2 k1 k2 σ²) and the product
    // of the two transmission coefficients is 1 − (m/p)², Parratt's.
    const std::vector<slab> bilayer{{ni_sld, 70.0, 5.0}, {c(ti_sld, -1e-9), 50.0, 4.0}};
    const multilayer_t sample = sample_of(vacuum, bilayer, {si_sld, 0.0, 3.0}, 8);
    evaluated parratt = of<parratt_h>(sample), dynamic = of<dynamic_h>(sample);
    for (double q : q_grid(0.005, 0.3, 400)) {
        const double expected = parratt.at(q);
        if (expected > 1e-10) {
            EXPECT_LE(std::abs(dynamic.at(q) - expected), 1e-12 * expected) << q;
        }
    }
}

TEST_F(specrefl_test, the_roughness_correction_needs_two_rough_interfaces) {
    const double floor_sigma = 1e-8;  // σ² at 2^-52 · 0.45: no correction
    // One rough interface, between the two media and without a film: there is no second interface
    // for the correction to pair it with.
    const multilayer_t two = sample_of(vacuum, {}, {si_sld, 0.0, 6.0});
    const multilayer_t smooth = sample_of(vacuum, {{ni_sld, 200.0, floor_sigma}}, {si_sld, 0.0, floor_sigma});
    const multilayer_t rough = sample_of(vacuum, {{ni_sld, 200.0, 5.0}}, {si_sld, 0.0, 5.0});
    for (const multilayer_t* sample : {&two, &smooth}) {
        evaluated lr = of<matrix_lr_h>(*sample), dynamic = of<dynamic_h>(*sample);
        // Exact equality, not a tolerance: where the correction does not apply, matrix_lr_h has to
        // return the same bits as dynamic_h.
        for (double q : q_grid(0.005, 0.3, 120)) EXPECT_EQ(lr.at(q), dynamic.at(q)) << q;
    }
    evaluated lr = of<matrix_lr_h>(rough), dynamic = of<dynamic_h>(rough);
    double largest = 0.0;
    // Takes the largest relative departure over the grid, as the two results may well come close
    // at single points. The assertion below proves that the correction is really applied when both
    // interfaces are rough, which the equalities above could not show.
    for (double q : q_grid(0.03, 0.3, 120)) largest = std::max(largest, std::abs(lr.at(q) / dynamic.at(q) - 1.0));
    EXPECT_GT(largest, 1e-6);
    // A reference into the node that lr.calculator holds. It shows the state left by the latest
    // evaluation, so lr has to outlive it and the order of the calls below matters.
    const auto& impl = dynamic_cast<const matrix_lr_h&>(*lr.calculator.getp());
    const double at_0_1 = lr.at(0.1);
    EXPECT_EQ(impl.last_result(), at_0_1);
    // After an evaluation the record of the top medium holds the amplitude reflected by the whole
    // sample, whose squared modulus is R. The last record, the substrate, holds 0 because no wave
    // comes back from below it.
    EXPECT_NEAR(std::norm(impl.records().front().m_reflected), impl.last_result(), 1e-18);
    EXPECT_EQ(impl.records().back().m_reflected, c(0.0));
    // clone() hands over a raw pointer that the caller owns. The last result is evaluation state
    // and does not travel with the copy, which starts at 0.
    const std::unique_ptr<matrix_lr_h> copy(impl.clone());
    EXPECT_EQ(copy->last_result(), 0.0);
}

TEST_F(specrefl_test, the_roughness_correction_tends_to_its_limit_at_large_q_sigma) {
    // Past Q²σ² = 709 a factor of the correction overflows while the other underflows; the value
    // stays that of the Névot-Croce recursion. A sharp surface keeps it measurable.
    const c film(1.24e-4, -1.28e-5);
    struct row {
        slab film;
        slab substrate;
        std::vector<double> qs;
    };
    // Q²σ² is past 709 at each point: 1.4²·20² = 784 and 9²·3² = 729 are the smallest. In the
    // first two rows both interfaces are rough, R scales as exp(−Q²σ²) and falls below the
    // smallest double, so the tolerance shrinks to 0 with the expected value. The third row has a
    // sharp surface, and there the relative bound has something to measure.
    const row rows[] = {
        {{film, 300.0, 20.0}, {si_sld, 0.0, 20.0}, {1.4, 2.0}},
        {{film, 300.0, 3.0}, {si_sld, 0.0, 3.0}, {9.0, 12.0}},
        {{film, 300.0}, {si_sld, 0.0, 20.0}, {1.4, 2.0, 3.0}},
    };
    for (const row& r : rows) {
        evaluated lr = of<matrix_lr_h>(sample_of(vacuum, {r.film}, r.substrate));
        for (double q : r.qs) {
            const double expected = std::norm(nevot_croce_amplitude(q / 2.0, 0.0, {r.film}, r.substrate));
            const double value = lr.at(q);
            EXPECT_TRUE(std::isfinite(value)) << q;
            EXPECT_NEAR(value, expected, 1e-4 * expected) << q;
        }
    }
}

TEST_F(specrefl_test, kinematic_sums_the_damped_phased_steps) {
    const double d = 120.0, s1 = 3.0, s2 = 5.0;
    const c film(ni_sld, -2e-9), sub(si_sld, -1e-9);
    const multilayer_t sample = sample_of(vacuum, {{film, d, s1}}, {sub, 0.0, s2});
    evaluated kinematic = of<kinematic_h>(sample);
    for (double q : q_grid(0.005, 0.3, 100)) {
        const double k = q / 2.0;
        // kz_above² − kz_below² = 4π (SLD_below − SLD_above).
        const c t1 = four_pi * film / (4.0 * k * k) * std::exp(-2.0 * k * k * s1 * s1);
        const c t2 = four_pi * (sub - film) / (4.0 * k * k) * std::exp(-2.0 * k * k * s2 * s2);
        // The surface lies at depth 0 and takes no phase; the substrate step at depth d takes
        // exp(iQd), which is 6 radians at Q = 0.05 and d = 120.
        const double expected = std::norm(t1 + t2 * std::exp(c(0.0, q * d)));
        EXPECT_LE(std::abs(kinematic.at(q) - expected), 1e-13 * expected) << q;
        EXPECT_EQ(kinematic.at(-q), kinematic.at(q));
    }
    // With the same medium on both sides the contrast is exactly 0, so R is compared with 0
    // without a tolerance.
    const multilayer_t matched = sample_of(silicon, {}, silicon);
    EXPECT_EQ(of<kinematic_h>(matched).at(0.05), 0.0);
    EXPECT_EQ(of<parratt_h>(matched).at(0.05), 0.0);
}

TEST_F(specrefl_test, kinematic_phases_absorbing_samples_as_the_first_born_term) {
    // The incident wave exp(+ikz) picks up exp(+iQz) from a step at depth z: far above the edges
    // the first-order result of an absorbing sample lies within the refraction error of the exact
    // one (the opposite phase is off by up to a factor 4 here).
    struct row {
        std::vector<slab> films;
        slab substrate;
    };
    // Absorption, a negative imaginary part of the SLD, is what makes the sign of the phase
    // visible. With real SLDs the opposite phase would turn the sum into its complex conjugate,
    // with the same modulus, and this comparison could not tell the two apart.
    const row rows[] = {
        {{{2e-6, 100.0}}, {c(4e-6, -2e-6), 0.0}},
        {{{c(6e-6, -3e-6), 80.0}, {1e-6, 40.0}}, {c(3e-6, -1e-6), 0.0}},
    };
    for (const row& r : rows) {
        evaluated kinematic = of<kinematic_h>(sample_of(vacuum, r.films, r.substrate));
        for (double q : {0.3, 0.4, 0.5}) {
            const double exact = std::norm(abeles_t(q / 2.0, 0.0, r.films, r.substrate.sld).r);
            EXPECT_NEAR(kinematic.at(q) / exact, 1.0, 0.15) << q;
        }
    }
}

TEST_F(specrefl_test, kinematic_approaches_parratt_far_above_the_edge) {
    // The first-order result misses the refraction of the wave: for one interface the exact
    // reflectivity is the kinematic one times (2k/(k + kz))⁴ ≈ 1 + (Qc/Q)².
    for (const slab& substrate : {slab{ni_sld, 0.0}, slab{si_sld, 0.0}}) {
        evaluated kinematic = of<kinematic_h>(sample_of(vacuum, {}, substrate));
        evaluated parratt = of<parratt_h>(sample_of(vacuum, {}, substrate));
        const double qc = 4.0 * std::sqrt(M_PI * substrate.sld.real());
        // The bounds bracket the predicted departure from both sides: at ten times the edge
        // (Qc/Q)² is 0.01, and the error must lie between 0.005 and 0.015. The lower bound matters
        // as much as the upper, since a kinematic result that included refraction would fall below
        // it.
        for (double ratio : {10.0, 20.0, 40.0}) {
            const double q = ratio * qc, error = std::abs(kinematic.at(q) / parratt.at(q) - 1.0);
            EXPECT_LT(error, 1.5 / (ratio * ratio)) << ratio;
            EXPECT_GT(error, 0.5 / (ratio * ratio)) << ratio;
        }
    }
}

TEST_F(specrefl_test, xray_silicon_absorbs_and_has_its_edge_near_0_0317) {
    // Si at 8.048 keV: 0.04994 atoms/Å³ of f = 14.28 − 0.33i electrons, r_e = 2.8179403e-5 Å.
    const double density = 2.329 / 28.085 * 6.02214076e23 * 1e-24, re = 2.8179403e-5;
    // The SLD is r_e times the number density times f: 2.818e-5 · 0.04994 · 14.28 ≈ 2.01e-5 for
    // the real part, which puts the edge at 4·√(π · 2.01e-5) ≈ 0.0318. The negative imaginary part
    // is the absorption.
    const c xray_si(re * density * 14.28, -re * density * 0.33);
    evaluated parratt = of<parratt_h>(sample_of(vacuum, {}, {xray_si, 0.0}), xrays());
    double steepest = 0.0, edge = 0.0, previous = parratt.at(0.02);
    // The edge is located as the steepest fall between neighbouring points, at a step of 0.18 /
    // 18000 = 1e-5. Absorption rounds the edge off and keeps R below 1 even under it, so there is
    // no last point with R = 1 to look for.
    for (double q : q_grid(0.02, 0.2, 18001)) {
        const double r = parratt.at(q);
        EXPECT_LT(r, 1.0) << q;
        EXPECT_GT(r, 0.0) << q;
        if (previous - r > steepest) steepest = previous - r, edge = q;
        previous = r;
    }
    EXPECT_NEAR(edge, 0.0317, 0.0003);
    EXPECT_NEAR(4.0 * std::sqrt(M_PI * xray_si.real()), 0.0317, 0.0002);
}

TEST_F(specrefl_test, value_changes_refresh_and_structural_changes_rebuild) {
    // The test keeps this handle, so that the thickness can be changed after the sample and the
    // calculator exist.
    parameter_t thickness = free_parameter(500.0, "d");
    multilayer_t sample =
        make_sample(slab_layer(vacuum), {make_stack(1, {make_layer(sld(ni_sld), thickness, free_parameter(0.0))})},
                    slab_layer(silicon));
    evaluated parratt = of<parratt_h>(sample);
    const auto& impl = dynamic_cast<const parratt_h&>(*parratt.calculator.getp());
    ASSERT_EQ(impl.records().size(), 3u);
    // The hash serves as the identity of the film's record. A change of a value has to leave it
    // alone, while the reflectivity below must follow the new thickness.
    const std::uint64_t film = impl.records()[1].get_hash_int();
    set(thickness, 321.0);
    EXPECT_EQ(impl.records()[1].get_hash_int(), film);
    EXPECT_NEAR(parratt.at(0.05), std::norm(abeles_t(0.025, 0.0, {{ni_sld, 321.0}}, si_sld).r), 1e-14);
    // Two repetitions of one layer take the records from 3 to 5. The count is read before any
    // evaluation, so records() itself must already show the new structure. The added stack lies
    // between the film and the substrate, as the order of the reference slabs shows.
    sample.getp()->add(make_stack(2, {slab_layer({ti_sld, 40.0})}));
    EXPECT_EQ(impl.records().size(), 5u);
    const std::vector<slab> grown{{ni_sld, 321.0}, {ti_sld, 40.0}, {ti_sld, 40.0}};
    EXPECT_NEAR(parratt.at(0.05), std::norm(abeles_t(0.025, 0.0, grown, si_sld).r), 1e-14);
}

// A film whose SLD is a sum of equal terms built in a loop, 40 and 10^4 additions deep: a
// calculator over the sample, and one over the sample read back from its archive, follow the
// film of the summed SLD (exact: a whole number times a power of two).
TEST_F(specrefl_test, a_film_whose_sld_is_a_long_sum) {
    // The sum is a chain of up to 10^4 nested nodes, and walking it recursively needs more stack
    // than a thread can be counted on to have. The whole body therefore runs on a stack of the
    // size meant for such walks.
    thread_stack::on_stack_of(thread_stack::deep_walk_stack, [&] {
        struct row {
            int terms;
            double term;
        };
        // The sums are 41 · 2^-22 ≈ 9.78e-6 and 10001 · 2^-30 ≈ 9.31e-6, both of the size of a
        // real SLD. The number of terms is one more than the number of additions.
        for (const row r : {row{41, 0x1p-22}, row{10001, 0x1p-30}}) {
            SCOPED_TRACE(r.terms);
            const parameter_t term = free_parameter(r.term, "term");
            parameter_t sum = term;
            // The previous sum becomes the left operand of the next, so the depth grows by one a
            // pass. The right operand is the same shared term throughout.
            for (int i = 1; i < r.terms; ++i) sum = ulvane::core::make_plus_parameter(sum, term);
            const layer_t film =
                make_layer(amorphous(sum, free_parameter(0.0, "im")), free_parameter(500.0, "d"), free_parameter(0.0));
            const multilayer_t sample = make_sample(slab_layer(vacuum), {make_stack(1, {film})}, slab_layer(silicon));
            const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_multilayer_t(ar, sample); });
            multilayer_t loaded;
            archive_bytes::read(bytes, [&](auto& ar) { sz::load_multilayer_t(ar, loaded); });
            evaluated direct = of<parratt_h>(sample), from_archive = of<parratt_h>(loaded);
            const std::vector<slab> summed{{r.terms * r.term, 500.0}};
            for (double q : q_grid(0.005, 0.2, 40)) {
                const double expected = std::norm(abeles_t(q / 2.0, 0.0, summed, si_sld).r);
                for (evaluated* e : {&direct, &from_archive})
                    EXPECT_LE(std::abs(e->at(q) - expected), 1e-10 * expected) << q;
            }
        }
    });
}

TEST_F(specrefl_test, clones_and_loads_evaluate_alike) {
    const std::vector<slab> film{{ni_sld, 150.0, 4.0}};
    const multilayer_t sample = sample_of(vacuum, film, {si_sld, 0.0, 2.0});
    // The list holds function pointers, and default arguments do not apply to a call through a
    // pointer, so the source has to be passed explicitly to make().
    for (const auto& make :
         {calculator<parratt_h>, calculator<kinematic_h>, calculator<dynamic_h>, calculator<matrix_lr_h>}) {
        variable_t q("Q");
        // Held by a unique_ptr so that the original can be destroyed before its copies are
        // evaluated.
        auto original = std::make_unique<real_t>(make(q, sample, neutrons()));
        real_t copy(ulvane::core::deep_copy, *original);
        const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, *original); });
        real_t loaded;
        archive_bytes::read(bytes, [&](auto& ar) { sz::load_functor_t(ar, loaded); });
        // Saving the loaded functor again has to reproduce the archive byte for byte.
        EXPECT_TRUE(archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, loaded); }) == bytes);
        std::vector<double> expected;
        for (double value : {0.01, 0.03, 0.1}) {
            q.set_value(value);
            expected.push_back(original->getp()->evaluate());
        }
        // From here on the copy and the loaded functor must stand on their own; anything they
        // borrowed from the original would now dangle.
        original.reset();
        std::vector<variable_t> variables = loaded.get_variables();
        ASSERT_EQ(variables.size(), 1u);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            q.set_value(std::vector<double>{0.01, 0.03, 0.1}[i]);
            // The deep copy still reads the caller's q, but the loaded functor came back with a
            // variable of its own, which has to be moved separately.
            variables[0].set_value(q.value());
            EXPECT_EQ(copy.getp()->evaluate(), expected[i]);
            EXPECT_EQ(loaded.getp()->evaluate(), expected[i]);
        }
    }
}

TEST_F(specrefl_test, the_calculators_write_the_same_record_under_their_names) {
    // The functor base part, then Q, the multilayer and the source: no version of the base of
    // their own.
    const multilayer_t sample = sample_of(vacuum, nickel_film, silicon);
    // Saves one calculator and cuts its class name out of the bytes, so that whatever is left can
    // be compared between the classes.
    const auto record = [&](auto make, const std::string& name) {
        variable_t q("Q");
        const real_t node = make(q, sample, neutrons());
        std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, node); });
        const std::string named = archive_bytes::as_string(archive_bytes::text(name));
        const std::size_t at = bytes.find(named);
        // The ASSERT macros need a function returning void, and this lambda returns a string. If
        // the name is not found, the failure is recorded here and replace() then throws
        // std::out_of_range at npos, which ends the test.
        EXPECT_NE(at, std::string::npos) << name;
        return bytes.replace(at, named.size(), "");
    };
    const std::string parratt = record(calculator<parratt_h>, "specrefl_parratt_handler");
    EXPECT_EQ(record(calculator<kinematic_h>, "specrefl_kinematic_handler"), parratt);
    EXPECT_EQ(record(calculator<dynamic_h>, "specrefl_dynamic_handler"), parratt);
    EXPECT_EQ(record(calculator<matrix_lr_h>, "specrefl_matrix_lr_handler"), parratt);
}

TEST_F(specrefl_test, parallel_evaluation_over_q_equals_serial) {
    const std::vector<slab> bilayer{{ni_sld, 70.0, 5.0}, {ti_sld, 50.0, 4.0}};
    const multilayer_t sample = sample_of(vacuum, bilayer, {si_sld, 0.0, 3.0}, 10);
    // The grid starts below zero, so the blocks also cover negative Q and the region of total
    // reflection around 0.
    const std::vector<double> qs = q_grid(-0.01, 0.3, 1001);
    for (const auto& make :
         {calculator<parratt_h>, calculator<kinematic_h>, calculator<dynamic_h>, calculator<matrix_lr_h>}) {
        variable_t q("Q");
        real_t node = make(q, sample, neutrons());
        node.getp()->set_num_threads(1);
        array_t<double> serial(qs.size());
        // The run on one thread is the reference for the others. Splitting the block must not
        // change a single bit, whichever worker a point falls to.
        node.getp()->evaluate_array(array_t<double>::make_from_vector(qs), serial, false);
        for (int threads : {2, 4}) {
            node.getp()->set_num_threads(threads);
            array_t<double> parallel(qs.size());
            node.getp()->evaluate_array(array_t<double>::make_from_vector(qs), parallel, false);
            for (std::size_t i = 0; i < qs.size(); ++i) ASSERT_EQ(parallel[i], serial[i]) << qs[i];
        }
        q.set_value(qs[500]);
        // A point evaluated on its own is not held to the same bits as within a block, just to the
        // agreement that within_block_contract() allows. Index 500 is the middle of the grid, Q =
        // 0.145.
        EXPECT_TRUE(within_block_contract(serial[500], node.getp()->evaluate(), 22));
    }
}

TEST_F(specrefl_test, a_negative_thickness_is_refused_at_the_next_evaluation) {
    // 100 Å of absorbing Ni set to −100 Å gave R = 1.00023 at Q = 0.01. The refusal names the
    // layer by its place in the flattened sample and its name, and lasts until the value is mended.
    const parameter_t nickel_d = free_parameter(100.0, "d"), titanium_d = free_parameter(40.0, "d");
    layer_t nickel = make_layer(sld(ni_sld, -1e-9), nickel_d, free_parameter(3.0, "sigma"));
    nickel.set_name("Ni");
    const layer_t titanium = make_layer(sld(ti_sld), titanium_d, free_parameter(3.0, "sigma"));
    // Flattened, the records are 0 vacuum, 1 titanium, 2 nickel, 3 titanium, 4 nickel and 5
    // silicon. Both repetitions share the bad thickness, and the message names the first place
    // where it occurs. Titanium has no name set, so its message carries the number alone.
    const multilayer_t sample =
        make_sample(slab_layer(vacuum), {make_stack(2, {titanium, nickel})}, slab_layer({si_sld, 0.0, 3.0}));
    std::vector<evaluated> calculators{of<parratt_h>(sample), of<kinematic_h>(sample), of<dynamic_h>(sample),
                                       of<matrix_lr_h>(sample)};
    struct row {
        parameter_t thickness;
        const char* message;
    };
    const row rows[] = {
        {nickel_d, "layer 2 of the sample ('Ni'; the top medium is 0) has a negative thickness: -100.000000"},
        {titanium_d, "layer 1 of the sample (the top medium is 0) has a negative thickness: -40.000000"},
    };
    for (const row& r : rows) {
        const double kept = ulvane::core::operand_value(r.thickness);
        set(r.thickness, -kept);
        for (evaluated& e : calculators) {
            // Asked twice, at two values of Q: a refusal must not mark the change as dealt with
            // and let the next evaluation run on stale records.
            EXPECT_EQ(error_of([&] { e.at(0.01); }), r.message);
            EXPECT_EQ(error_of([&] { e.at(0.02); }), r.message);
        }
        set(r.thickness, kept);
    }
    const std::vector<slab> films = repeated({{ti_sld, 40.0, 3.0}, {c(ni_sld, -1e-9), 100.0, 3.0}}, 2);
    const double expected = std::norm(nevot_croce_amplitude(0.005, 0.0, films, {si_sld, 0.0, 3.0}));
    // Checked for Parratt and dynamic alone, the two that follow the Névot-Croce recursion. The
    // kinematic result is first order, and matrix_lr_h adds its correction between rough
    // interfaces.
    EXPECT_NEAR(calculators[0].at(0.01), expected, 1e-12 * expected);
    EXPECT_NEAR(calculators[2].at(0.01), expected, 1e-12 * expected);
}

// A polarised calculator of `sample` at q, in a field off its axis, polariser 0.8, analyser −0.6,
// with the mode setting `zeeman`.
template <class H, bool zeeman = false>
real_t polarised(const variable_t& q, const multilayer_t& sample) {
    // Field, polariser, analyser and mode setting are made anew in each call, so the polarised
    // calculators share just the sample and Q. With two parameters and no default, an instance of
    // this template can be used directly where a plain function pointer is wanted.
    return real_t(std::make_unique<H>(
        test_functors::probe(q), sample, neutrons(), magnetic_reflectometry::field_of(0.01, 0.02, 0.0),
        free_parameter(0.8, "P1"), free_parameter(-0.6, "P2"),
        setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("Zeeman", zeeman, ""))));
}

TEST_F(specrefl_test, a_thickness_or_roughness_that_is_not_a_finite_number_is_refused_by_every_calculator) {
    // A NaN slipped past the test for a negative thickness, and σ had none: every calculator gave
    // NaN at every Q; an infinite thickness gave NaN or, through an absorbing layer, the
    // reflectivity of another sample. All eight refuse a NaN or infinite thickness or σ at the
    // evaluation, point by point and over a block, naming the layer and the value, until the value
    // is mended; a negative σ, of which only σ² enters, passes.
    const parameter_t nickel_d = free_parameter(100.0, "d"), titanium_d = free_parameter(40.0, "d");
    const parameter_t nickel_sigma = free_parameter(3.0, "sigma"), substrate_sigma = free_parameter(3.0, "sigma");
    layer_t nickel = make_layer(sld(ni_sld, -1e-9), nickel_d, nickel_sigma);
    nickel.set_name("Ni");
    const layer_t titanium = make_layer(sld(ti_sld), titanium_d, free_parameter(3.0, "sigma"));
    const multilayer_t sample = make_sample(slab_layer(vacuum), {make_stack(2, {titanium, nickel})},
                                            make_layer(sld(si_sld), free_parameter(0.0, "d"), substrate_sigma));
    using maker = real_t (*)(const variable_t&, const multilayer_t&);
    // The unpolarised calculators go through lambdas because calculator<H> has a third parameter,
    // and its default is not part of its type. A lambda without captures converts to maker.
    const struct {
        const char* what;
        maker make;
    } calculators[] = {
        {"Parratt", [](const variable_t& q, const multilayer_t& s) { return calculator<parratt_h>(q, s); }},
        {"kinematic", [](const variable_t& q, const multilayer_t& s) { return calculator<kinematic_h>(q, s); }},
        {"dynamic", [](const variable_t& q, const multilayer_t& s) { return calculator<dynamic_h>(q, s); }},
        {"matrix", [](const variable_t& q, const multilayer_t& s) { return calculator<matrix_lr_h>(q, s); }},
        {"polarised 2x2", polarised<rf::pnr_specrefl_h<real_t>>},
        {"polarised 2x2, Zeeman", polarised<rf::pnr_specrefl_h<real_t>, true>},
        {"polarised 4x4", polarised<rf::pnr_maranville_h<real_t>>},
        {"polarised 4x4, Zeeman", polarised<rf::pnr_maranville_h<real_t>, true>},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const char* const nickel_text = "layer 2 of the sample ('Ni'; the top medium is 0) has ";
    const char* const titanium_text = "layer 1 of the sample (the top medium is 0) has ";
    const char* const substrate_text = "layer 5 of the sample (the top medium is 0) has ";
    // Each row spoils one parameter and gives the full message expected from all eight
    // calculators. The NaN with its sign flipped must still read "nan", while an infinity keeps
    // its sign. The substrate is layer 5: the top medium plus two repetitions of two layers come
    // before it.
    const struct {
        parameter_t parameter;
        double value;
        std::string message;
    } rows[] = {
        {nickel_d, nan, std::string(nickel_text) + "a thickness that is not a finite number: nan"},
        {nickel_d, -nan, std::string(nickel_text) + "a thickness that is not a finite number: nan"},
        {nickel_d, inf, std::string(nickel_text) + "a thickness that is not a finite number: inf"},
        {titanium_d, -inf, std::string(titanium_text) + "a thickness that is not a finite number: -inf"},
        {nickel_sigma, nan, std::string(nickel_text) + "a roughness that is not a finite number: nan"},
        {substrate_sigma, inf, std::string(substrate_text) + "a roughness that is not a finite number: inf"},
        {substrate_sigma, -inf, std::string(substrate_text) + "a roughness that is not a finite number: -inf"},
    };
    const std::vector<double> qs{0.01, 0.02};
    for (const auto& c : calculators) {
        variable_t q("Q");
        real_t node = c.make(q, sample);
        const auto at = [&](double value) {
            q.set_value(value);
            return node.getp()->evaluate();
        };
        // The block path has to refuse like the single point; the values it would write are not
        // looked at.
        const auto over_block = [&] {
            array_t<double> values(qs.size());
            node.getp()->evaluate_array(array_t<double>::make_from_vector(qs), values, false);
        };
        // Taken before anything is spoilt. After each repair the calculator must return to exactly
        // these bits, so nothing of the refused state may linger.
        const double mended = at(0.01);
        ASSERT_TRUE(std::isfinite(mended)) << c.what;
        for (const auto& r : rows) {
            const double kept = ulvane::core::operand_value(r.parameter);
            set(r.parameter, r.value);
            EXPECT_EQ(error_of([&] { at(0.01); }), r.message) << c.what;
            EXPECT_EQ(error_of([&] { at(0.02); }), r.message) << c.what;
            EXPECT_EQ(error_of(over_block), r.message) << c.what;
            set(r.parameter, kept);
            EXPECT_EQ(at(0.01), mended) << c.what << ", mended after " << r.message;
        }
        // Both parameters start at 3, and (−3)² = 3², so flipping the sign must not change a bit
        // of the result. The last line of the loop puts the sign back for the next calculator.
        for (const parameter_t& sigma : {nickel_sigma, substrate_sigma}) {
            set(sigma, -3.0);
            EXPECT_EQ(at(0.01), mended) << c.what << ", a negative sigma";
            set(sigma, 3.0);
        }
    }
}

TEST_F(specrefl_test, a_sample_over_the_record_limit_is_refused_at_evaluation_until_the_count_comes_down) {
    // 10^8 repetitions of one layer ran for minutes into 5.5 GB at the first evaluation. The
    // change, a copy, a save and a load pass; every evaluation refuses until the count is lowered.
    setting_t count = repetitions(3);
    // The stack holds the same setting as the test's count, so writing to count changes the number
    // of repetitions in a sample that already exists.
    layerstack_t mirror(std::make_unique<layerstack_h>(count, std::vector{slab_layer({ni_sld, 70.0, 3.0})}));
    mirror.set_name("Mirror");
    const multilayer_t sample = make_sample(slab_layer(vacuum), {mirror}, slab_layer({si_sld, 0.0, 3.0}));
    const char* refusal =
        "stack 0 of the sample ('Mirror') repeated 100000000 times takes it past the limit of 100000 layer records "
        "(1 record a repetition)";
    const double expected =
        std::norm(nevot_croce_amplitude(0.01, 0.0, repeated({{ni_sld, 70.0, 3.0}}, 3), {si_sld, 0.0, 3.0}));
    for (const auto& make :
         {calculator<parratt_h>, calculator<kinematic_h>, calculator<dynamic_h>, calculator<matrix_lr_h>}) {
        variable_t q("Q");
        real_t node = make(q, sample, neutrons());
        q.set_value(0.02);
        const double at_three = node.getp()->evaluate();
        // The change itself must pass without an error, and so must the deep copy, the save and
        // the load that follow while the count is far over the limit.
        count.getp()->set_value(100'000'000, false);
        real_t copy(ulvane::core::deep_copy, node);
        const std::string bytes = archive_bytes::write([&](auto& ar) {
            sz::save_functor_t(ar, node);
            // Functor and count go into one archive so that the count read back is the very
            // setting of the loaded sample. Lowering it through loaded_count below works only
            // because that sharing survives the round trip.
            sz::save_setting_t(ar, count);
        });
        real_t loaded;
        setting_t loaded_count;
        archive_bytes::read(bytes, [&](auto& ar) {
            sz::load_functor_t(ar, loaded);
            sz::load_setting_t(ar, loaded_count);
        });
        std::vector<variable_t> variables = loaded.get_variables();
        ASSERT_EQ(variables.size(), 1u);
        variables[0].set_value(0.02);
        for (real_t* f : {&node, &copy, &loaded}) {
            EXPECT_EQ(error_of([&] { f->getp()->evaluate(); }), refusal);
            EXPECT_EQ(error_of([&] { f->getp()->evaluate(); }), refusal);
        }
        // This also restores the shared count for the next calculator in the loop, which takes its
        // value at three repetitions first.
        count.getp()->set_value(3, false);
        EXPECT_EQ(node.getp()->evaluate(), at_three);
        // A silent write reaches no calculator: the refused one counts again when evaluated.
        loaded_count.getp()->set_value(3, true);
        EXPECT_EQ(loaded.getp()->evaluate(), at_three);
    }
    variable_t q("Q");
    q.set_value(0.02);
    EXPECT_NEAR(calculator<parratt_h>(q, sample).getp()->evaluate(), expected, 1e-12 * expected);
}

// A balanced sum of the terms, as a table of terms is added up by halves.
template <class T, class Plus>
T balanced_sum(std::vector<T> terms, Plus plus) {
    // Adds neighbours in pairs until one term is left, carrying an odd last term over unchanged: 5
    // terms become 3, then 2, then 1. For 64 terms the tree is 6 additions deep where a running
    // sum would be 63. The list must not be empty, since front() is taken at the end.
    while (terms.size() > 1) {
        std::vector<T> halves;
        for (std::size_t i = 0; i + 1 < terms.size(); i += 2) halves.push_back(plus(terms[i], terms[i + 1]));
        if (terms.size() % 2 == 1) halves.push_back(terms.back());
        terms = std::move(halves);
    }
    return terms.front();
}

// The 64 SLD terms k·2^-30, k = 1 .. 64: their sum 2080·2^-30 ≈ 1.94e-6 is exact in any order.
double sld_term(int k) { return k * 0x1p-30; }

// A layer whose SLD is the sum of 64 free parameters: 35 Å, σ 2.
layer_t parameter_sum_layer() {
    std::vector<parameter_t> terms;
    for (int k = 1; k <= 64; ++k) terms.push_back(free_parameter(sld_term(k), "t"));
    const parameter_t sum = balanced_sum(terms, ulvane::core::make_plus_parameter);
    return make_layer(amorphous(sum, free_parameter(0.0, "im")), free_parameter(35.0, "d"), free_parameter(2.0, "s"));
}

// A layer of 5000 Å, σ 1.5, whose SLD is the sum over k of sld_term(k)·z at the depth z of a slice.
struct graded_sum_layer {
    // Keeps the materials helper together with the layer, because tests need g.z, the depth
    // variable that the layer's SLD reads. The constructor writes that SLD as a tree of 64
    // products k·2^-30·z, so a slice at depth z has the SLD 2080·2^-30·z.
    graded_materials g;
    layer_t layer;

    explicit graded_sum_layer(int slices) : g(slices) {
        std::vector<real_t> terms;
        const real_t depth(std::make_unique<ulvane::core::functor::identity_functor_h<real_t>>(g.z));
        for (int k = 1; k <= 64; ++k) terms.push_back(constant(sld_term(k)) * depth);
        const real_t sum = balanced_sum(terms, [](real_t a, real_t b) { return a + b; });
        layer = make_layer(g.make<m::gradient_amorphous_material_h<material_t>>(sum, constant(0.0), real_t(), false),
                           free_parameter(5000.0, "d"), free_parameter(1.5, "s"));
    }

    // The slabs of n slices, each SLD added up term by term at i / (n − 1).
    static std::vector<slab> slabs(int n) {
        std::vector<slab> all;
        for (int i = 0; i < n; ++i) {
            // The depth runs from 0 at the first slice to 1 at the last, both included, so n must
            // be at least 2: for n = 40 the second slice is at 1/39. The thickness is shared
            // evenly, 5000 / 40 = 125 Å a slice.
            const double z = static_cast<double>(i) / (n - 1);
            double sld = 0.0;
            // A running sum, while the layer adds the same products by halves. The products are
            // rounded, so the two can differ in the last bits, which the tolerance of the
            // comparison has to cover.
            for (int k = 1; k <= 64; ++k) sld += sld_term(k) * z;
            all.push_back({sld, 5000.0 / n, 1.5});
        }
        return all;
    }
};

// The substrate that expect_nevot_croce() assumes; a sample handed to it has to end in this slab.
const slab rough_silicon{si_sld, 0.0, 3.0};

// R of a Parratt calculator against the Névot-Croce recursion over the slabs.
void expect_nevot_croce(real_t& node, variable_t& q, const std::vector<slab>& slabs, const std::string& what) {
    // The variable q must be the one the node reads. The reference is computed from the plain
    // slabs, record by record, so it does not depend on how the calculator shares materials
    // between repetitions or slices.
    for (double value : {0.01, 0.03, 0.08}) {
        q.set_value(value);
        const double expected = std::norm(nevot_croce_amplitude(value / 2.0, 0.0, slabs, rough_silicon));
        EXPECT_NEAR(node.getp()->evaluate(), expected, 1e-11 * expected) << what << " at " << value;
    }
}

TEST_F(specrefl_test, repetitions_and_slices_cost_the_distinct_layers_and_give_their_values) {
    // Every record held a copy of its material: 20,000 repetitions of a 64-term parameter SLD and
    // 10^4 slices of a 64-term graded SLD passed 2 GB, 99,998 plain layers took up to 883 MB.
    const layer_t plain = slab_layer({ni_sld, 70.0, 3.0});
    const graded_sum_layer graded(10'000);
    struct row {
        const char* what;
        multilayer_t sample;
        std::vector<slab> slabs;
    };
    // The 99,998 plain layers and the two outer media make exactly 100,000 records, the largest
    // sample that is still accepted. The SLD of the first row is the sum 1 + 2 + … + 64 = 2080
    // times 2^-30.
    const row rows[] = {
        {"64-term parameter SLD",
         make_sample(slab_layer(vacuum), {make_stack(20'000, {parameter_sum_layer()})}, slab_layer(rough_silicon)),
         repeated({{2080 * 0x1p-30, 35.0, 2.0}}, 20'000)},
        {"plain layers at the limit",
         make_sample(slab_layer(vacuum), {make_stack(99'998, {plain})}, slab_layer(rough_silicon)),
         repeated({{ni_sld, 70.0, 3.0}}, 99'998)},
        {"graded 64-term SLD",
         make_sample(slab_layer(vacuum), {make_stack(1, {graded.layer})}, slab_layer(rough_silicon)),
         graded_sum_layer::slabs(10'000)},
    };
    for (const row& r : rows) {
        variable_t q("Q");
        // Built inside the loop, so the calculator of one row is gone before the next is made.
        real_t node = calculator<parratt_h>(q, r.sample);
        expect_nevot_croce(node, q, r.slabs, r.what);
    }
}

// The functor the bytes hold, and its variable Q.
struct loaded_t {
    real_t node;
    variable_t q;

    explicit loaded_t(const std::string& bytes) {
        archive_bytes::read(bytes, [&](auto& ar) { sz::load_functor_t(ar, node); });
        // Q is found by name, not by position, because a graded sample lists its depth variable as
        // well. The handle taken here is what lets a test move the loaded functor.
        for (const variable_t& v : node.get_variables())
            if (v.name() == "Q") q = v;
    }
};

TEST_F(specrefl_test, graded_slices_sharing_one_material_copy_evaluate_in_parallel_as_in_series) {
    // The slices of a graded layer read one copy of the material, placed at each slice as it is
    // read: every worker must stand on a copy of its own. The workers share the sample, which
    // lists the depth z: a worker given cells of its own moved the sample onto its z, and the
    // next workers listed three variables for points of two.
    const graded_sum_layer graded(40);
    // Three repetitions of 40 slices and the two media make 122 records, with a single depth
    // variable behind the 120 slices.
    const multilayer_t sample =
        make_sample(slab_layer(vacuum), {make_stack(3, {graded.layer})}, slab_layer(rough_silicon));
    const std::vector<double> qs = q_grid(0.005, 0.2, 2001);
    // Q and the slices' depth z, which each slice sets for itself: the points give z as 0.
    std::vector<double> points;
    // Coordinates are laid out point by point as pairs (Q, z), so 2001 points give 4002 numbers.
    // The order has to match get_variables(), which the check below pins down as Q first and z
    // second.
    for (double value : qs) points.insert(points.end(), {value, 0.0});
    const auto coordinates = array_t<double>::make_from_vector(points);
    using maker = real_t (*)(const variable_t&, const multilayer_t&);
    const struct {
        const char* what;
        maker make;
    } rows[] = {
        {"Parratt", [](const variable_t& q, const multilayer_t& s) { return calculator<parratt_h>(q, s); }},
        {"kinematic", [](const variable_t& q, const multilayer_t& s) { return calculator<kinematic_h>(q, s); }},
        {"dynamic", [](const variable_t& q, const multilayer_t& s) { return calculator<dynamic_h>(q, s); }},
        {"matrix", [](const variable_t& q, const multilayer_t& s) { return calculator<matrix_lr_h>(q, s); }},
        {"polarised 2x2", polarised<rf::pnr_specrefl_h<real_t>>},
        {"polarised 4x4", polarised<rf::pnr_maranville_h<real_t>>},
        // The product's workers reach the calculator's copy through its operand.
        {"Parratt times 1",
         [](const variable_t& q, const multilayer_t& s) { return calculator<parratt_h>(q, s) * constant(1.0); }},
    };
    for (const auto& row : rows) {
        variable_t q("Q");
        real_t node = row.make(q, sample);
        // Checks that the node still lists the caller's own Q and the layer's own z, by identity
        // and not by name. A failed ASSERT leaves just this lambda, so the test goes on to the
        // evaluations.
        const auto expect_q_and_z = [&](const char* when) {
            const std::vector<variable_t> variables = node.get_variables();
            ASSERT_EQ(variables.size(), 2u) << row.what << when;
            EXPECT_TRUE(variables[0].same_as(q)) << row.what << when;
            EXPECT_TRUE(variables[1].same_as(graded.g.z)) << row.what << when;
        };
        expect_q_and_z("");
        node.getp()->set_num_threads(1);
        array_t<double> serial(qs.size());
        node.getp()->evaluate_array(coordinates, serial, false);
        node.getp()->set_num_threads(4);
        // The second run is on the workers' copies of the first.
        for (int run = 0; run < 2; ++run) {
            array_t<double> parallel(qs.size());
            node.getp()->evaluate_array(coordinates, parallel, false);
            for (std::size_t i = 0; i < qs.size(); ++i)
                ASSERT_EQ(parallel[i], serial[i]) << row.what << " at " << qs[i] << ", run " << run;
        }
        // Four threads leave four copies even after two runs, so the second run used the existing
        // ones and did not add to them.
        EXPECT_EQ(dynamic_cast<ulvane::core::functor::abc_functor_h<real_t>&>(*node.getp()).worker_copies().size(), 4u)
            << row.what;
        expect_q_and_z(", after the parallel runs");
    }
}

TEST_F(specrefl_test, a_slice_count_patched_in_an_archive_costs_one_copy_of_the_material) {
    // Saved with 4 slices and patched to 20,000, it passed 2 GB; past the record limit it is refused.
    const graded_sum_layer graded(4);
    const multilayer_t sample =
        make_sample(slab_layer(vacuum), {make_stack(1, {graded.layer})}, slab_layer(rough_silicon));
    variable_t q("Q");
    const std::string bytes =
        archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, calculator<parratt_h>(q, sample)); });
    // The setting is found in the bytes by its name and its old value, and the new count is
    // written in its place. The result must then match slabs cut 20,000 times, not 4, so the
    // loaded layer really follows the patched number.
    loaded_t patched(with_setting_value(bytes, "Number of slices", u32(4), u32(20'000)));
    expect_nevot_croce(patched.node, patched.q, graded_sum_layer::slabs(20'000), "20,000 slices");
    // The largest 32-bit signed count, which leaves no room to add even the two outer media in
    // that type. Loading happens outside error_of(), so it must succeed; the refusal belongs to
    // the evaluation.
    loaded_t refused(with_setting_value(bytes, "Number of slices", u32(4), u32(2147483647)));
    EXPECT_EQ(error_of([&] { refused.node.getp()->evaluate(); }),
              "stack 0 of the sample repeated 1 times takes it past the limit of 100000 layer records (2147483647 "
              "records a repetition)");
}

TEST_F(specrefl_test, a_stack_of_no_layer_repeated_any_number_of_times_adds_nothing) {
    // 2^31 − 1 repetitions of an empty stack took 7 to 10 s a flattening (90 s to load a 9 KB
    // archive of a kinematic calculator under the fuzz build), for no record.
    const double d = 120.0, s1 = 3.0, s2 = 5.0;
    const c film(ni_sld, -2e-9), sub(si_sld, -1e-9);
    setting_t count(std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Periods", 7, ""));
    // The empty stack comes first, above the film. It must add neither records nor depth, so the
    // film's surface stays at depth 0 and the closed form below is the one for a single film.
    const multilayer_t sample =
        make_sample(slab_layer(vacuum),
                    {layerstack_t(std::make_unique<layerstack_h>(count, std::vector<layer_t>{})),
                     make_stack(1, {slab_layer({film, d, s1})})},
                    slab_layer({sub, 0.0, s2}));
    variable_t q("Q");
    const std::string bytes =
        archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, calculator<kinematic_h>(q, sample)); });
    loaded_t loaded(with_setting_value(bytes, "Periods", u32(7), u32(2147483647)));
    set(count, 2147483647);
    // Built after the count was raised, so construction meets the huge count as well; the loaded
    // functor met it while being read.
    real_t direct = calculator<kinematic_h>(q, sample);
    for (double value : {0.02, 0.1}) {
        const double k = value / 2.0;
        const c t1 = four_pi * film / (4.0 * k * k) * std::exp(-2.0 * k * k * s1 * s1);
        const c t2 = four_pi * (sub - film) / (4.0 * k * k) * std::exp(-2.0 * k * k * s2 * s2);
        const double expected = std::norm(t1 + t2 * std::exp(c(0.0, value * d)));
        q.set_value(value);
        loaded.q.set_value(value);
        EXPECT_LE(std::abs(direct.getp()->evaluate() - expected), 1e-13 * expected) << value;
        EXPECT_LE(std::abs(loaded.node.getp()->evaluate() - expected), 1e-13 * expected) << value;
    }
}

TEST_F(specrefl_test, without_a_multilayer_it_refuses_to_evaluate) {
    variable_t q("Q");
    // Building a calculator on an empty multilayer is allowed. The shortage shows when the records
    // are counted for an evaluation, and the message gives the count found and the minimum of two
    // media.
    real_t empty = calculator<parratt_h>(q, multilayer_t());
    EXPECT_EQ(error_of([&] { empty.getp()->evaluate(); }),
              "the sample gives 0 layer records; at least the top medium and the substrate are needed");
}

}  // namespace
