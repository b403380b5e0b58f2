/*
 * Tests the polarised reflection, transmission, wave-function, density and wave-vector functors
 * against an independent calculation in spin space, where each amplitude is a 2×2 matrix. An
 * `inputs` object holds the sample, field, polariser, analyser and variables; every functor built
 * by its `node` refers to these same handles, and `at` writes new values into them before it
 * evaluates. A parameter changed after a functor is built therefore reaches it at the next
 * evaluation, which the tests on refused samples and fields depend on. The remaining tests cover
 * limits that reduce to scalar problems, error messages, archive bytes, deep copies and threaded
 * evaluation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scattering/reflectivity/magnetic_reflectometry.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/scattering/reftrans/polnreftrans_depth_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_layer_amplitude_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_registration.h"
#include "ulvane/scattering/reftrans/polnreftrans_wavevec_h.h"

namespace {

using namespace magnetic_reflectometry;
namespace rt = ulvane::scattering::reftrans;
namespace sz = ulvane::core::serialization;
using ulvane::core::vector_t;
using cf_t = ulvane::core::functor_t<c>;
using refl_h = rt::polnreftrans_refl_h<cf_t>;
using trans_h = rt::polnreftrans_trans_h<cf_t>;
using propmat_h = rt::polnreftrans_propmat_h<cf_t>;
using wfnorm_h = rt::polnreftrans_wfnorm_h<cf_t>;
using wavevec_h = rt::polnreftrans_wavevec_h<cf_t>;

class polnreftrans_test : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite, so the registrations are in
    // place before any functor is saved or loaded and are not repeated for each test.
    static void SetUpTestSuite() {
        register_sample_test_classes();
        ulvane::scattering::reftrans::register_polnreftrans_classes();
    }
};

setting_t layer_index(int index) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Layer index", index, ""));
}

// The inputs of a polarised amplitude functor; its polariser and analyser are free parameters.
struct inputs {
    // The sample, field and parameters are handles shared with the nodes. Assigning a different
    // handle to a member affects just the nodes built afterwards, while changing the value behind
    // a handle reaches the existing ones too.
    multilayer_t sample;
    vector_t field;
    parameter_t p1 = free_parameter(1.0, "P1");
    parameter_t p2 = free_parameter(1.0, "P2");
    variable_t k{"k"};
    variable_t z{"z"};

    // Builds a functor of handler type H. The depth functors take one more argument, the depth,
    // and the constructor test picks the matching call at compile time; the other branch is
    // discarded for that H, so it need not compile. Depth functors are built with the default
    // index 0 in these tests.
    template <class H>
    cf_t node(int index = 0) const {
        if constexpr (std::is_constructible_v<H, real_t, multilayer_t, setting_t, vector_t, parameter_t, parameter_t,
                                              source_t, real_t>)
            return cf_t(std::make_unique<H>(test_functors::probe(k), sample, layer_index(index), field, p1, p2,
                                            neutrons(), test_functors::probe(z)));
        else
            return cf_t(
                std::make_unique<H>(test_functors::probe(k), sample, layer_index(index), field, p1, p2, neutrons()));
    }

    // Sets all four inputs before evaluating, so a result never depends on what an earlier call
    // left behind. The values stay in the shared handles afterwards, and other nodes or copies
    // that use the same variables see them too.
    c at(cf_t& f, double k_value, double polariser, double analyser, double depth = 0.0) {
        k.set_value(k_value);
        z.set_value(depth);
        set(p1, polariser);
        set(p2, analyser);
        return f.getp()->evaluate();
    }
};

// Two magnetic films of different magnetization directions on silicon, bottoms at 120 and 200 Å.
const std::vector<magnetic_slab> films{{fe_sld, fe_magnetic_sld, direction_of(0.0, 60.0), 120.0},
                                       {c(3.0e-6, 1e-8), 2.0e-6, direction_of(20.0, -30.0), 80.0}};

// The thicknesses and angles are written out again here and must agree with `films`: the
// references are computed from `films`, the functors from this sample. It has four records: top
// medium 0, films 1 and 2, substrate 3.
multilayer_t magnetic_sample() {
    return make_sample(slab_layer({0.0, 0.0}),
                       {make_stack(1, {magnetic_layer(films[0].sld, films[0].magnetic, 120.0, 0.0, 60.0),
                                       magnetic_layer(films[1].sld, films[1].magnetic, 80.0, 20.0, -30.0)})},
                       slab_layer({si_sld, 0.0}));
}

const std::vector<double> wave_numbers{0.003, 0.0055, 0.008, 0.02, 0.06};
// The four sign pairs reach each element of a 2×2 spin matrix once. A positive value stands for
// index 0 and a negative one for index 1, so {0.7, -0.7} picks row 0, column 1.
const std::vector<std::pair<double, double>> selectors{{0.7, 0.7}, {0.7, -0.7}, {-0.7, 0.7}, {-0.7, -0.7}};

// The down- and up-going amplitude matrices at the bottom of a slab.
std::pair<matrix_t, matrix_t> bottom_amplitudes(const spin_abeles_t& reference, std::size_t slab) {
    // Starts from the identity in block form, which leaves the surface state unchanged. For slab 0
    // the loop does not run, and the top of the slab is the surface itself.
    block_t m{unit_matrix, {}, {}, unit_matrix};
    // Each new slab multiplies from the left, because its matrix acts on the state that the slabs
    // above have produced. The order matters: films magnetized along different directions have
    // matrices that do not commute.
    for (std::size_t j = 0; j < slab; ++j)
        m = times(characteristic(reference.k, reference.slabs[j], reference.slabs[j].thickness), m);
    const auto [psi, slope] = reference.state_at(m);
    const magnetic_slab& s = reference.slabs[slab];
    // One wave number for each spin state along the slab's own magnetization. Neither may be zero,
    // since the inverse of iK below divides by both.
    const std::array<c, 2> kz = slab_wave_numbers(reference.k, s);
    const c i(0.0, 1.0);
    // ψ = T + R and ψ' = iK (T − R) at the top of the slab.
    const matrix_t inverse_ik = spin_function(kz, s.direction, [i](c q) { return 1.0 / (i * q); });
    // This is (iK)⁻¹ψ', which equals T − R. Adding it to ψ = T + R gives 2T and subtracting it
    // gives 2R, hence the factors of one half in the next step.
    const matrix_t ratio = reflectometry::times(inverse_ik, slope);
    const matrix_t down = scale(0.5, plus(psi, ratio)), up = scale(0.5, plus(psi, scale(-1.0, ratio)));
    const double d = s.thickness;
    // Over the thickness d the down-going wave gains exp(iqd) and the up-going wave exp(−iqd),
    // separately for each spin state. The phase matrix stands on the left because it acts on the
    // amplitudes at the top.
    return {reflectometry::times(spin_function(kz, s.direction, [&](c q) { return std::exp(i * q * d); }), down),
            reflectometry::times(spin_function(kz, s.direction, [&](c q) { return std::exp(-i * q * d); }), up)};
}

// The bound is relative to b, so the reference value belongs in second place. The 1e-14 keeps the
// check meaningful when b is zero: for b = 0.5 and rel = 1e-9 the allowance is 5e-10 plus 1e-14,
// and for b = 0 it is 1e-14 alone.
void expect_close(c a, c b, double rel, const std::string& where) {
    EXPECT_LE(std::abs(a - b), rel * std::abs(b) + 1e-14) << where << ": " << a << " vs " << b;
}

TEST_F(polnreftrans_test, amplitudes_of_a_magnetic_stack_match_the_spin_space_characteristic_matrix) {
    // With H along z the fixed spinor basis is the field's, and the element is chosen by the signs of
    // P1 (row) and P2 (column) in every functor.
    inputs in{magnetic_sample(), field_of(0.0, 0.0, 3.0)};
    // Index 0 asks for the reflection of the whole sample, 1 and 2 for the up-going waves at the
    // bottoms of the films, and 3 for the substrate.
    cf_t r0 = in.node<refl_h>(0), r1 = in.node<refl_h>(1), r2 = in.node<refl_h>(2), r3 = in.node<refl_h>(3);
    cf_t t1 = in.node<trans_h>(1), t2 = in.node<trans_h>(2), t3 = in.node<trans_h>(3);
    cf_t psi = in.node<propmat_h>(), k1 = in.node<wavevec_h>(1), k2 = in.node<wavevec_h>(2);
    for (double k : wave_numbers) {
        const spin_abeles_t reference(k, films, si_sld);
        // The reference counts films from 0 while the functors count records from the top medium,
        // so slab 0 goes with index 1 and slab 1 with index 2.
        const auto [down1, up1] = bottom_amplitudes(reference, 0);
        const auto [down2, up2] = bottom_amplitudes(reference, 1);
        // Inside a film the wave number is itself a spin matrix: its two values belong to spins
        // along the film's magnetization, and turning them into the fixed z basis fills the
        // off-diagonal elements as well.
        const matrix_t wave1 = spin_function(slab_wave_numbers(k, films[0]), films[0].direction, [](c q) { return q; });
        const matrix_t wave2 = spin_function(slab_wave_numbers(k, films[1]), films[1].direction, [](c q) { return q; });
        for (const auto& [p1, p2] : selectors) {
            const std::string where =
                "k=" + std::to_string(k) + " P1=" + std::to_string(p1) + " P2=" + std::to_string(p2);
            expect_close(in.at(r0, k, p1, p2), element(reference.r, p1, p2), 1e-9, "refl 0 " + where);
            expect_close(in.at(r1, k, p1, p2), element(up1, p1, p2), 1e-9, "refl 1 " + where);
            expect_close(in.at(r2, k, p1, p2), element(up2, p1, p2), 1e-9, "refl 2 " + where);
            // Nothing reflects below the last interface, so the substrate has no up-going wave and
            // the result must be zero exactly, not just to rounding.
            EXPECT_EQ(in.at(r3, k, p1, p2), c(0.0)) << where;
            expect_close(in.at(t1, k, p1, p2), element(down1, p1, p2), 1e-9, "trans 1 " + where);
            expect_close(in.at(t2, k, p1, p2), element(down2, p1, p2), 1e-9, "trans 2 " + where);
            expect_close(in.at(t3, k, p1, p2), element(reference.t, p1, p2), 1e-9, "trans 3 " + where);
            // A depth of 0 lies in the top medium, 120 in the second film, 200 in the substrate.
            for (double z : {-35.0, 0.0, 40.0, 119.5, 120.0, 170.0, 200.0, 260.0})
                expect_close(in.at(psi, k, p1, p2, z), element(reference.field(z), p1, p2), 1e-9,
                             "propmat z=" + std::to_string(z) + " " + where);
            // The tolerance is tighter than for the amplitudes because a layer's wave number comes
            // from that layer alone, without errors accumulated through the stack.
            expect_close(in.at(k1, k, p1, p2), element(wave1, p1, p2), 1e-12, "wavevec 1 " + where);
            expect_close(in.at(k2, k, p1, p2), element(wave2, p1, p2), 1e-12, "wavevec 2 " + where);
        }
        // The selections differ: the films flip spins.
        EXPECT_GT(std::abs(in.at(t3, k, 1.0, -1.0)), 1e-4 * std::abs(in.at(t3, k, 1.0, 1.0)));
    }
}

TEST_F(polnreftrans_test, a_rough_collinear_sample_splits_into_its_two_scalar_problems) {
    // The factors of the two spin states were averaged where the layer above an interface has no
    // polarisation axis (the top medium, a non-magnetic layer): the reflection amplitude of rough
    // Fe on Si was 1.6% off at Q = 0.04.
    const std::vector<std::vector<collinear_slab>> samples{
        {{fe_sld, fe_magnetic_sld, 200.0, 5.0}},
        {{c(fe_sld, -1e-9), fe_magnetic_sld, 80.0, 4.0}, {ti_sld, 0.0, 40.0, 3.0}, {fe_sld, -3e-6, 60.0, 5.0}},
    };
    const slab substrate{si_sld, 0.0, 5.0};
    // The loop variable hides the file-level `films`; inside this loop the name means the
    // collinear layers of the current sample.
    for (const auto& films : samples) {
        // With field and magnetization collinear no spin is flipped. Equal signs of P1 and P2
        // select a diagonal element, which must match the scalar stack that `spin_slabs` makes for
        // that spin.
        inputs in{collinear_sample(films, substrate, 0.0, 0.0), field_of(0.0, 0.0, 1.0)};
        cf_t r0 = in.node<refl_h>(0);
        for (double k : {0.006, 0.01, 0.02, 0.04})
            for (int s : {1, -1})
                expect_close(in.at(r0, k, s, s), nevot_croce_amplitude(k, 0.0, spin_slabs(films, s), substrate), 1e-9,
                             "k=" + std::to_string(k) + " s=" + std::to_string(s));
    }
}

TEST_F(polnreftrans_test, the_probability_density_weighs_the_wave_function_by_both_polarisations) {
    inputs in{magnetic_sample(), field_of(0.0, 0.0, 0.5)};
    cf_t density = in.node<wfnorm_h>();
    for (double k : {0.004, 0.02}) {
        const spin_abeles_t reference(k, films, si_sld);
        // With interfaces at 0, 120 and 200 these depths fall, in turn, in the top medium, the
        // first film, the second film and the substrate.
        for (double z : {-10.0, 60.0, 150.0, 230.0}) {
            const matrix_t psi = reference.field(z);
            // Up along z in and out: |Ψ00|²; an unpolarised beam: (|Ψ00|² + |Ψ01|²)/2; P2 = 0.5: the
            // analyser's density matrix (I + 0.5 σz)/2.
            const c up = in.at(density, k, 1.0, 1.0, z);
            EXPECT_EQ(up.imag(), 0.0);
            EXPECT_NEAR(up.real(), std::norm(psi[0]), 1e-9 * std::norm(psi[0]));
            // P1 = 0 gives both incident spin states the weight one half, while P2 = 1 keeps the
            // up state of the analyser.
            const double unpolarised = (std::norm(psi[0]) + std::norm(psi[1])) / 2.0;
            EXPECT_NEAR(in.at(density, k, 0.0, 1.0, z).real(), unpolarised, 1e-9 * unpolarised);
            // The diagonal of (I + 0.5 σz)/2 is (1 + 0.5)/2 = 0.75 and (1 − 0.5)/2 = 0.25. The
            // polariser is fully up here, so the elements weighed are psi[0] and psi[2], not
            // psi[1] as in the unpolarised case.
            const double half = 0.75 * std::norm(psi[0]) + 0.25 * std::norm(psi[2]);
            EXPECT_NEAR(in.at(density, k, 1.0, 0.5, z).real(), half, 1e-9 * half);
        }
    }
}

TEST_F(polnreftrans_test, a_non_magnetic_sample_gives_multiples_of_the_identity) {
    const std::vector<slab> sharp{{ni_sld, 120.0}, {ti_sld, 80.0}};
    // The field is deliberately oblique. Without magnetic layers its direction must not mix the
    // spin states, whichever way it points.
    inputs in{sample_of({0.0, 0.0}, sharp, {si_sld, 0.0}), field_of(0.3, -1.0, 0.2)};
    cf_t r0 = in.node<refl_h>(0), t3 = in.node<trans_h>(3), psi = in.node<propmat_h>(), k2 = in.node<wavevec_h>(2);
    cf_t density = in.node<wfnorm_h>();
    for (double k : wave_numbers) {
        const abeles_t reference(k, 0.0, sharp, si_sld);
        const double z = 150.0;
        // Each functor is paired with its scalar counterpart. Pointers are stored because `at`
        // takes a non-const functor and the list is const. Layer 2 is the titanium film, and the
        // depth 150 lies inside it, between 120 and 200.
        const std::vector<std::pair<cf_t*, c>> rows{{&r0, reference.r},
                                                    {&t3, reference.t},
                                                    {&psi, reference.field(z)},
                                                    {&k2, normal_wave_number(k, ti_sld, 0.0)}};
        for (const auto& [node, expected] : rows) {
            const c diagonal = in.at(*node, k, 1.0, 1.0, z);
            expect_close(diagonal, expected, 1e-9, "k=" + std::to_string(k));
            // The two diagonal elements have to agree bit for bit, while the off-diagonal ones may
            // keep a rounding residue of up to 1e-15 of the diagonal.
            EXPECT_EQ(in.at(*node, k, -1.0, -1.0, z), diagonal);
            EXPECT_LE(std::abs(in.at(*node, k, 1.0, -1.0, z)), 1e-15 * std::abs(diagonal));
            EXPECT_LE(std::abs(in.at(*node, k, -1.0, 1.0, z)), 1e-15 * std::abs(diagonal));
        }
        // With both polarisations fully up the density reduces to the squared modulus of the
        // scalar wave function.
        EXPECT_NEAR(in.at(density, k, 1.0, 1.0, z).real(), std::norm(reference.field(z)),
                    1e-9 * std::norm(reference.field(z)));
    }
}

TEST_F(polnreftrans_test, a_negative_thickness_is_refused_at_the_next_evaluation) {
    const parameter_t thickness = free_parameter(120.0, "d");
    inputs in{
        make_sample(slab_layer({0.0, 0.0}), {make_stack(1, {make_layer(sld(ni_sld), thickness, free_parameter(0.0))})},
                    slab_layer({si_sld, 0.0})),
        field_of(0.0, 0.0, 1.0)};
    // The functors are built while the thickness is still valid. The bad value arrives later
    // through the shared parameter, so the check has to take place at evaluation and not just at
    // construction.
    cf_t r0 = in.node<refl_h>(0), psi = in.node<propmat_h>();
    set(thickness, -120.0);
    for (cf_t* node : {&r0, &psi})
        EXPECT_EQ(error_of([&] { in.at(*node, 0.02, 1.0, 1.0, 10.0); }),
                  "layer 1 of the sample (the top medium is 0) has a negative thickness: -120.000000");
    set(thickness, 120.0);
    // The same functor, having thrown, must work again once the thickness is restored; a refusal
    // may not leave it in a broken state.
    expect_close(in.at(r0, 0.02, 1.0, 1.0), abeles_t(0.02, 0.0, {{ni_sld, 120.0}}, si_sld).r, 1e-9, "mended");
}

TEST_F(polnreftrans_test, a_sample_over_the_record_limit_is_refused_until_the_count_comes_down) {
    // The layer index 2 is out of range of no records, but the sample is what is wrong.
    setting_t count = repetitions(1);
    inputs in{make_sample(slab_layer({0.0, 0.0}),
                          {layerstack_t(std::make_unique<layerstack_h>(
                              count, std::vector{magnetic_layer(films[0].sld, films[0].magnetic, 120.0, 0.0, 60.0)}))},
                          slab_layer({si_sld, 0.0})),
              field_of(0.0, 0.0, 1.0)};
    // With one repetition the sample has three records, 1 + 1 + 1, so index 2 is the substrate and
    // is valid for the first and last evaluations.
    cf_t r2 = in.node<refl_h>(2), psi = in.node<propmat_h>(), kz2 = in.node<wavevec_h>(2);
    std::vector<c> before;
    for (cf_t* node : {&r2, &psi, &kz2}) before.push_back(in.at(*node, 0.02, 0.7, -0.7, 60.0));
    // 1 << 30 is 1073741824, which still fits in a 32-bit int. At one record a repetition it far
    // exceeds the limit of 100000.
    count.getp()->set_value(1 << 30, false);
    for (cf_t* node : {&r2, &psi, &kz2})
        EXPECT_EQ(error_of([&] { in.at(*node, 0.02, 0.7, -0.7, 60.0); }),
                  "stack 0 of the sample repeated 1073741824 times takes it past the limit of 100000 layer records (1 "
                  "record a repetition)");
    count.getp()->set_value(1, false);
    std::vector<c> after;
    for (cf_t* node : {&r2, &psi, &kz2}) after.push_back(in.at(*node, 0.02, 0.7, -0.7, 60.0));
    // Compared exactly: after the count is restored, the rebuilt records must reproduce the
    // earlier values to the last bit.
    EXPECT_EQ(after, before);
}

TEST_F(polnreftrans_test, the_top_record_of_the_wave_vector_node_gives_k) {
    inputs in{magnetic_sample(), field_of(1.0, 0.0, 0.0)};
    cf_t k0 = in.node<wavevec_h>(0);
    for (double k : {0.002, -0.01, 0.05}) {
        // The sign of k is dropped, so k = −0.01 gives 0.01. The top medium does not act on spin,
        // which makes the off-diagonal element exactly zero even with the field along x.
        EXPECT_NEAR(std::abs(in.at(k0, k, 1.0, 1.0) - std::abs(k)), 0.0, 1e-15);
        EXPECT_EQ(in.at(k0, k, 1.0, -1.0), c(0.0));
    }
}

TEST_F(polnreftrans_test, an_unpolarised_beam_gives_the_amplitudes_of_the_up_state) {
    inputs in{magnetic_sample(), field_of(0.0, 0.0, 1.0)};
    cf_t r0 = in.node<refl_h>(0), t2 = in.node<trans_h>(2);
    for (double k : {0.004, 0.03})
        for (cf_t* node : {&r0, &t2}) {
            // P1 = 0 is treated like a positive sign and selects row 0; together with P2 = −1 this
            // is the element in row 0, column 1. Finiteness is tested separately because two equal
            // infinities would pass the comparison.
            const c unpolarised = in.at(*node, k, 0.0, -1.0);
            EXPECT_TRUE(std::isfinite(unpolarised.real()) && std::isfinite(unpolarised.imag()));
            EXPECT_EQ(unpolarised, in.at(*node, k, 1.0, -1.0));
        }
}

TEST_F(polnreftrans_test, a_zero_field_is_refused_and_the_smallest_accepted_field_evaluates) {
    // 2⁻²⁶ is about 1.49e-8 and its square is 2⁻⁵². Both are exact in binary, so rounding cannot
    // push the value across the limit.
    const double smallest = std::ldexp(1.0, -26);  // its square is exactly 2.220446049250313e-16
    for (double x : {0.0, smallest}) {
        inputs in{magnetic_sample(), field_of(0.0, x, 0.0)};
        std::vector<cf_t> nodes{in.node<refl_h>(1), in.node<trans_h>(1), in.node<propmat_h>(), in.node<wfnorm_h>(),
                                in.node<wavevec_h>(1)};
        for (cf_t& node : nodes) {
            // The non-zero field has to give a finite value, after which `continue` skips the part
            // that expects an error.
            if (x > 0.0) {
                const c value = in.at(node, 0.01, 1.0, 1.0, 50.0);
                EXPECT_TRUE(std::isfinite(value.real()));
                continue;
            }
            // Running on without an exception is recorded as a failure. An exception of another
            // type is not caught here and fails the test through GoogleTest.
            try {
                in.at(node, 0.01, 1.0, 1.0, 50.0);
                ADD_FAILURE() << "no error";
            } catch (const ulvane::ulvane_exc& error) {
                EXPECT_STREQ(error.what(), "pnr_specrefl: external magnetic field must be non-zero");
            }
        }
    }
}

TEST_F(polnreftrans_test, an_index_outside_the_records_is_refused) {
    inputs in{magnetic_sample(), field_of(0.0, 0.0, 1.0)};
    // The valid indices are 0 to 3, so 4 is the first one past the end, and −1 covers the lower
    // side.
    for (int index : {4, -1}) {
        std::vector<cf_t> nodes{in.node<refl_h>(index), in.node<trans_h>(index), in.node<wavevec_h>(index)};
        for (cf_t& node : nodes) {
            try {
                in.at(node, 0.01, 1.0, 1.0);
                ADD_FAILURE() << "no error for " << index;
            } catch (const ulvane::ulvane_exc& error) {
                EXPECT_STREQ(error.what(), "layer index is out of range");
            }
        }
    }
}

TEST_F(polnreftrans_test, loads_and_clones_evaluate_alike_and_the_wave_vector_node_keeps_its_field) {
    inputs in{magnetic_sample(), field_of(0.0, 0.0, 1.0)};
    std::vector<cf_t> nodes{in.node<refl_h>(1), in.node<trans_h>(2), in.node<propmat_h>(), in.node<wfnorm_h>(),
                            in.node<wavevec_h>(1)};
    // Saved with the polariser down, the spin element of row 1 is chosen.
    set(in.p1, -1.0);
    for (cf_t& node : nodes) {
        const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, node); });
        cf_t loaded;
        archive_bytes::read(bytes, [&](auto& ar) { sz::load_functor_t(ar, loaded); });
        // Saving the loaded functor must give the same bytes again, so nothing is lost or
        // reordered on the way. Comparing inside EXPECT_TRUE keeps binary data out of the failure
        // message.
        EXPECT_TRUE(archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, loaded); }) == bytes);
        // The copy is given no values of its own below. It must keep following `in.k` and `in.z`,
        // whereas the loaded functor has separate variables that are set by name.
        cf_t copy(ulvane::core::deep_copy, node);
        std::vector<variable_t> variables = loaded.get_variables();
        for (double k : {0.004, 0.03}) {
            // This call comes first because it also sets the shared k, depth and polarisations
            // that the copy reads on the next evaluation.
            const c expected = in.at(node, k, -1.0, 1.0, 150.0);
            for (variable_t& v : variables) v.set_value(v.name() == "k" ? k : 150.0);
            EXPECT_EQ(copy.getp()->evaluate(), expected);
            // The loaded node has its own polariser, loaded at −1, and its own field.
            EXPECT_EQ(loaded.getp()->evaluate(), expected);
        }
    }
    // The field is a child of the wave-vector node: its change reaches the cache.
    cf_t wave = in.node<wavevec_h>(1);
    // One evaluation with a valid field fills the functor's state. Clearing the z component then
    // makes the field (0, 0, 0), and the following call must notice it instead of reusing that
    // state.
    EXPECT_NO_THROW(in.at(wave, 0.01, 1.0, 1.0));
    set(in.field.z, 0.0);
    EXPECT_THROW(in.at(wave, 0.01, 1.0, 1.0), ulvane::ulvane_exc);
}

TEST_F(polnreftrans_test, the_depth_functors_write_the_base_version_before_the_common_record) {
    inputs in{magnetic_sample(), field_of(0.0, 0.0, 1.0)};
    in.z = in.k;  // both variable lists hold k alone
    const cf_t refl = in.node<refl_h>(0), propmat = in.node<propmat_h>(), wavevec = in.node<wavevec_h>(0);
    // Returns the bytes that follow the class name in the archive. The name has to occur in them,
    // and everything up to its first occurrence is cut off.
    const auto after_name = [](const cf_t& node, const std::string& name) {
        const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, node); });
        const std::string named = archive_bytes::as_string(archive_bytes::text(name));
        return bytes.substr(bytes.find(named) + named.size());
    };
    const std::string common = after_name(refl, "polnreftrans_refl_handler");
    const std::string depth = after_name(propmat, "polnreftrans_propmat_handler");
    const std::string version = archive_bytes::as_string(archive_bytes::u32(0));
    // For a common part of n bytes the depth functor writes 4 + 4 + (n − 4) bytes and then its
    // depth, which is more than n + 4. Asserting this first keeps the substring calls below within
    // range.
    ASSERT_GT(depth.size(), common.size() + 4);
    EXPECT_EQ(depth.substr(0, 8), version + version);
    // Both sides leave out the versions: 8 bytes for the depth functor, which writes two, and 4
    // for the reflection functor, which writes one.
    EXPECT_TRUE(depth.substr(8, common.size() - 4) == common.substr(4));
    // The wave-vector node writes the same record as refl, the field included.
    EXPECT_TRUE(after_name(wavevec, "polnreftrans_wavevec_handler") == common);
}

TEST_F(polnreftrans_test, parallel_evaluation_equals_serial) {
    inputs in{magnetic_sample(), field_of(0.0, 1.0, 1.0)};
    in.z = in.k;  // the depth functors run along the same variable
    // The two depth functors have a single variable here, since z and k are the same handle, so
    // one list of coordinates serves every node.
    std::vector<cf_t> nodes{in.node<refl_h>(2), in.node<trans_h>(3), in.node<propmat_h>(), in.node<wfnorm_h>(),
                            in.node<wavevec_h>(1)};
    std::vector<double> ks;
    // 600 values from −0.002 to 0.098. The range crosses zero between i = 11 and i = 12, so both
    // signs of k are covered.
    for (int i = 0; i < 600; ++i) ks.push_back(-0.002 + 0.1 * i / 599.0);
    for (cf_t& node : nodes) {
        using ulvane::core::array_t;
        node.getp()->set_num_threads(1);
        array_t<c> serial(ks.size());
        node.getp()->evaluate_array(array_t<double>::make_from_vector(ks), serial, false);
        // The same functor is run again with four threads. The results are compared exactly, so an
        // evaluation may not depend on how the points are divided or on state left by a
        // neighbouring point.
        node.getp()->set_num_threads(4);
        array_t<c> parallel(ks.size());
        node.getp()->evaluate_array(array_t<double>::make_from_vector(ks), parallel, false);
        for (std::size_t i = 0; i < ks.size(); ++i) ASSERT_EQ(parallel[i], serial[i]) << i;
    }
}

}  // namespace
