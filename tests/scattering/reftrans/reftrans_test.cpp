/*
 * Tests the scalar reflection, transmission, wave-vector and wave-field functors of a layered
 * sample against a characteristic-matrix reference and, for the reflectivity, against the Parratt
 * functor. The functors hold shared handles to the variables, parameters and sample, so the tests
 * build them once, change a value and evaluate again. Records count from the top medium at 0
 * through the layers to the substrate, and a layer index refers to them. Further tests check that
 * changes to the sample are noticed, that bad input is refused with the right error, and that
 * saved, copied and threaded evaluations agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "scattering/reflectivity/reflectometry.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"
#include "ulvane/scattering/reftrans/reftrans_refl_h.h"
#include "ulvane/scattering/reftrans/reftrans_registration.h"
#include "ulvane/scattering/reftrans/reftrans_scatvec_h.h"
#include "ulvane/scattering/reftrans/reftrans_trans_h.h"
#include "ulvane/scattering/reftrans/reftrans_wf_h.h"

namespace {

using namespace reflectometry;
namespace rt = ulvane::scattering::reftrans;
namespace sz = ulvane::core::serialization;
using ulvane::core::array_t;
using cf_t = ulvane::core::functor_t<c>;
using refl_h = rt::reftrans_refl_h<cf_t>;
using trans_h = rt::reftrans_trans_h<cf_t>;
using scatvec_h = rt::reftrans_scatvec_h<cf_t>;
using wf_h = rt::reftrans_wf_h<cf_t>;

class reftrans_test : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite. The base class version is
    // registered on its own besides the functor classes, and it appears in the wave field's
    // archive as a separate entry.
    static void SetUpTestSuite() {
        register_sample_test_classes();
        ulvane::scattering::reftrans::register_reftrans_classes();
        ulvane::scattering::reftrans::register_reftrans_base_version();
    }
};

setting_t layer_index(int index) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Layer index", index, ""));
}

// Works for the three functors whose constructors take the wave number, sample, layer index and
// beam. The wave field also needs a depth, so it has a helper of its own.
template <class H>
cf_t amplitude(const variable_t& k, const multilayer_t& sample, int index) {
    return cf_t(std::make_unique<H>(test_functors::probe(k), sample, layer_index(index), neutrons()));
}

// The layer index is fixed at 0 because the tests choose the position through the depth z.
cf_t wave_field(const variable_t& k, const variable_t& z, const multilayer_t& sample) {
    return cf_t(
        std::make_unique<wf_h>(test_functors::probe(k), sample, layer_index(0), neutrons(), test_functors::probe(z)));
}

// Sets one variable and evaluates. Any other variable keeps its last value, so a test of the wave
// field has to set z itself when the depth matters.
c at(cf_t& f, variable_t& x, double value) {
    x.set_value(value);
    return f.getp()->evaluate();
}

const slab vacuum{0.0, 0.0};
// Layer bottoms at depths 120 and 200.
const std::vector<slab> films{{ni_sld, 120.0}, {ti_sld, 80.0}};
const std::vector<double> wave_numbers{0.002, 0.004, 0.0051, 0.008, 0.011, 0.02, 0.05, 0.1};

TEST_F(reftrans_test, amplitudes_at_the_surface_and_in_the_substrate) {
    const multilayer_t sample = sample_of(vacuum, films, {si_sld, 0.0});
    variable_t k("k");
    // Two films between the top medium and the substrate make four records, so index 3 is the
    // substrate.
    cf_t r0 = amplitude<refl_h>(k, sample, 0), r3 = amplitude<refl_h>(k, sample, 3);
    cf_t t0 = amplitude<trans_h>(k, sample, 0), t3 = amplitude<trans_h>(k, sample, 3);
    variable_t q("Q");
    real_t parratt(std::make_unique<ulvane::scattering::reflectivity::specrefl_parratt_h<real_t>>(
        test_functors::probe(q), sample, neutrons()));
    for (double value : wave_numbers) {
        const abeles_t expected(value, 0.0, films, si_sld);
        const c r = at(r0, k, value);
        EXPECT_LE(relative(r, expected.r), 1e-10) << value;
        EXPECT_LE(relative(at(t3, k, value), expected.t), 1e-10) << value;
        // These two are exact by definition and not computed to a tolerance: no wave comes up from
        // the substrate, and the incoming wave has amplitude 1.
        EXPECT_EQ(at(r3, k, value), c(0.0));
        EXPECT_EQ(at(t0, k, value), c(1.0));
        // The Parratt functor runs over Q, which is twice the normal wave number: k = 0.02
        // corresponds to Q = 0.04. It returns the reflectivity, so it is compared with |r|² and
        // not with r.
        q.set_value(2.0 * value);
        EXPECT_LE(std::abs(std::norm(r) - parratt.getp()->evaluate()), 1e-12 * std::norm(r)) << value;
        // The reflection uses the magnitude of k, so both signs must give identical bits.
        EXPECT_EQ(at(r0, k, -value), r);
    }
    // A wave number of 0 is raised to 2.22e-15, which avoids dividing by zero; evaluating at that
    // floor must give the same result.
    EXPECT_EQ(at(r0, k, 0.0), at(r0, k, 2.220446049250313e-15));
}

TEST_F(reftrans_test, a_value_change_is_seen_and_a_structural_change_rebuilds) {
    parameter_t thickness = free_parameter(120.0, "d");
    multilayer_t sample =
        make_sample(slab_layer(vacuum), {make_stack(1, {make_layer(sld(ni_sld), thickness, free_parameter(0.0))})},
                    slab_layer({si_sld, 0.0}));
    variable_t k("k");
    cf_t r0 = amplitude<refl_h>(k, sample, 0);
    // Evaluated once before any change, so that whatever the functor has stored belongs to the old
    // thickness and has to be refreshed.
    at(r0, k, 0.02);
    set(thickness, 77.0);
    EXPECT_LE(relative(at(r0, k, 0.02), abeles_t(0.02, 0.0, {{ni_sld, 77.0}}, si_sld).r), 1e-12);
    // Appends a second stack through the sample handle that the functor shares. The new layer lies
    // below the nickel and above the substrate, as in the reference.
    sample.getp()->add(make_stack(1, {slab_layer({ti_sld, 30.0})}));
    // The size is read before the next evaluation, so `records()` itself must already reflect the
    // change: top medium, two layers and substrate make 4.
    EXPECT_EQ(dynamic_cast<const refl_h&>(*r0.getp()).records().size(), 4u);
    EXPECT_LE(relative(at(r0, k, 0.02), abeles_t(0.02, 0.0, {{ni_sld, 77.0}, {ti_sld, 30.0}}, si_sld).r), 1e-12);
}

TEST_F(reftrans_test, a_negative_thickness_is_refused_at_the_next_evaluation) {
    const parameter_t thickness = free_parameter(120.0, "d");
    const multilayer_t sample = make_sample(
        slab_layer(vacuum),
        {make_stack(1, {slab_layer({ti_sld, 30.0}), make_layer(sld(ni_sld), thickness, free_parameter(0.0))})},
        slab_layer({si_sld, 0.0}));
    variable_t k("k"), z("z");
    // The titanium layer comes first, so the layer with the variable thickness is number 2 in the
    // error message. All three functors are built while the thickness is still valid.
    cf_t r0 = amplitude<refl_h>(k, sample, 0), t3 = amplitude<trans_h>(k, sample, 3), field = wave_field(k, z, sample);
    set(thickness, -120.0);
    for (cf_t* node : {&r0, &t3, &field})
        EXPECT_EQ(error_of([&] { at(*node, k, 0.02); }),
                  "layer 2 of the sample (the top medium is 0) has a negative thickness: -120.000000");
    set(thickness, 120.0);
    // Restoring the thickness must be enough for the functor that threw to evaluate correctly
    // again.
    EXPECT_LE(relative(at(r0, k, 0.02), abeles_t(0.02, 0.0, {{ti_sld, 30.0}, {ni_sld, 120.0}}, si_sld).r), 1e-12);
}

TEST_F(reftrans_test, a_sample_over_the_record_limit_is_refused_before_the_layer_index) {
    // The index 3 is out of range of no records, but the sample is what is wrong.
    setting_t count = repetitions(2);
    const multilayer_t sample = make_sample(
        slab_layer(vacuum), {layerstack_t(std::make_unique<layerstack_h>(count, std::vector{slab_layer(films[0])}))},
        slab_layer({si_sld, 0.0}));
    variable_t k("k"), z("z");
    cf_t r3 = amplitude<refl_h>(k, sample, 3), t3 = amplitude<trans_h>(k, sample, 3),
         scatvec = amplitude<scatvec_h>(k, sample, 3), field = wave_field(k, z, sample);
    std::vector<c> before;
    for (cf_t* node : {&r3, &t3, &scatvec, &field}) before.push_back(at(*node, k, 0.02));
    count.getp()->set_value(1 << 30, false);
    // Every functor must name the oversized stack. If the index were looked at first, the message
    // would be about the layer index instead.
    for (cf_t* node : {&r3, &t3, &scatvec, &field})
        EXPECT_EQ(error_of([&] { at(*node, k, 0.02); }),
                  "stack 0 of the sample repeated 1073741824 times takes it past the limit of 100000 layer records (1 "
                  "record a repetition)");
    count.getp()->set_value(2, false);
    std::vector<c> after;
    for (cf_t* node : {&r3, &t3, &scatvec, &field}) after.push_back(at(*node, k, 0.02));
    // Exact equality shows that the refused count left no trace in the values once it was taken
    // back.
    EXPECT_EQ(after, before);
}

TEST_F(reftrans_test, interior_amplitudes_add_up_to_the_field_at_each_layer_bottom) {
    const multilayer_t sample = sample_of(vacuum, films, {si_sld, 0.0});
    variable_t k("k");
    // Indexed by record number, so the entry for the top medium is a placeholder for the surface
    // and the loop starts at 1.
    const double bottoms[] = {0.0, 120.0, 200.0};
    for (int j : {1, 2}) {
        cf_t up = amplitude<refl_h>(k, sample, j), down = amplitude<trans_h>(k, sample, j);
        for (double value : wave_numbers) {
            const abeles_t expected(value, 0.0, films, si_sld);
            const c psi = expected.field(bottoms[j]);
            // The up- and down-going waves at a layer's bottom add up to the wave function there.
            // The tolerance is absolute while |ψ| is below 1 and relative above it: |ψ| = 1.8
            // allows 1.8e-10.
            EXPECT_LE(std::abs(at(up, k, value) + at(down, k, value) - psi), 1e-10 * std::max(1.0, std::abs(psi)))
                << j << ", " << value;
        }
    }
}

TEST_F(reftrans_test, the_wave_field_follows_the_characteristic_matrices) {
    const multilayer_t sample = sample_of(vacuum, films, {si_sld, 0.0});
    variable_t k("k"), z("z");
    cf_t field = wave_field(k, z, sample);
    cf_t r0 = amplitude<refl_h>(k, sample, 0);
    for (double value : wave_numbers) {
        const abeles_t expected(value, 0.0, films, si_sld);
        k.set_value(value);
        // The step of 2.5 has an exact binary form, so the 153 depths hit the interfaces at 0, 120
        // and 200 exactly and run on into the top medium and the substrate.
        for (double depth = -60.0; depth <= 320.0; depth += 2.5) {
            z.set_value(depth);
            const c psi = expected.field(depth);
            EXPECT_LE(std::abs(field.getp()->evaluate() - psi), 1e-10 * std::max(1.0, std::abs(psi)))
                << value << ", " << depth;
        }
        z.set_value(0.0);
        const c r = r0.getp()->evaluate();
        // At the surface both waves have phase 0, so the field must equal 1 + r to the last bit,
        // with r taken from the reflection functor.
        EXPECT_EQ(field.getp()->evaluate(), 1.0 + r);
        // Above the surface the field is exp(ikz) + r exp(−ikz). At z = −7 the exponents are −7ik
        // for the incoming wave and +7ik for the reflected one.
        z.set_value(-7.0);
        EXPECT_LE(
            std::abs(field.getp()->evaluate() - (std::exp(c(0.0, -7.0 * value)) + r * std::exp(c(0.0, 7.0 * value)))),
            1e-15);
    }
}

TEST_F(reftrans_test, a_thick_substrate_carries_its_field_from_the_last_interface_down) {
    // Layers of total thickness 100 above a substrate of thickness 5: the substrate's field holds
    // from depth 100 on, not only below 105.
    const std::vector<slab> layers{{ni_sld, 60.0}, {ti_sld, 40.0}};
    // The substrate is given a thickness, which is added to nothing in the reference: the
    // reference knows only the two layers, and silicon fills everything below 100.
    const multilayer_t sample = sample_of(vacuum, layers, {si_sld, 5.0});
    variable_t k("k"), z("z");
    cf_t field = wave_field(k, z, sample);
    for (double value : {0.004, 0.02, 0.06}) {
        const abeles_t expected(value, 0.0, layers, si_sld);
        k.set_value(value);
        // The depths lie just above the last interface, on it, inside the nominal 5 of the
        // substrate, at its end at 105, and beyond.
        for (double depth : {99.99, 100.0, 101.0, 103.5, 104.999, 105.0, 110.0}) {
            z.set_value(depth);
            const c psi = expected.field(depth), value_at = field.getp()->evaluate();
            // A lower bound on the magnitude, so a field that vanishes in part of the substrate
            // fails here with the depth in the message.
            EXPECT_GT(std::abs(value_at), 1e-3) << depth;
            EXPECT_LE(std::abs(value_at - psi), 1e-10 * std::max(1.0, std::abs(psi))) << value << ", " << depth;
        }
    }
}

TEST_F(reftrans_test, bad_indices_are_out_of_range) {
    const multilayer_t sample = sample_of(vacuum, films, {si_sld, 0.0});
    // The four records accept 0 to 3. The values 4 and 5 lie beyond the end, and −1 checks that a
    // negative index is refused and not wrapped around.
    for (int index : {4, 5, -1}) {
        // The index is checked before the k functor (here empty) is asked for its value.
        for (cf_t node : {cf_t(std::make_unique<refl_h>(real_t(), sample, layer_index(index), neutrons())),
                          cf_t(std::make_unique<trans_h>(real_t(), sample, layer_index(index), neutrons()))})
            EXPECT_EQ(error_of([&] { node.getp()->evaluate(); }), "layer index is out of range") << index;
        // The wave-vector functor is given a working k and is tested for the exception type
        // std::out_of_range, not for a message.
        variable_t k("k");
        cf_t scatvec = amplitude<scatvec_h>(k, sample, index);
        k.set_value(0.01);
        EXPECT_THROW(scatvec.getp()->evaluate(), std::out_of_range) << index;
    }
    // The setting holds a double. Reading it as an integer throws std::bad_variant_access, so 1.0
    // is not silently accepted as index 1.
    cf_t not_an_integer(std::make_unique<refl_h>(real_t(), sample, double_setting("Layer index", 1.0), neutrons()));
    EXPECT_THROW(not_an_integer.getp()->evaluate(), std::bad_variant_access);
    variable_t k("k");
    // A functor without a sample has no records, so even index 0 lies outside them.
    cf_t without_sample = amplitude<refl_h>(k, multilayer_t(), 0);
    EXPECT_EQ(error_of([&] { without_sample.getp()->evaluate(); }), "layer index is out of range");
}

TEST_F(reftrans_test, scatvec_gives_the_normal_wave_numbers) {
    // The top medium has a potential of its own. A layer's wave number depends on the difference
    // from it, √(kc² − 4π(ρ − ρ_top)), so a layer of the same material as the top gives kc again.
    const c top(1e-6, 0.0), film(ni_sld, -3e-9);
    const multilayer_t sample = sample_of({top, 0.0}, {{film, 50.0}, {top, 20.0}}, {si_sld, 0.0});
    variable_t k("k");
    for (double value : {0.0, 0.003, 0.02}) {
        // The expected value uses the same floor as the functor, because k = 0 is raised to
        // 2.22e-15.
        const double kc = std::max(value, 2.220446049250313e-15);
        for (double sign : {1.0, -1.0}) {
            cf_t s0 = amplitude<scatvec_h>(k, sample, 0), s1 = amplitude<scatvec_h>(k, sample, 1),
                 s2 = amplitude<scatvec_h>(k, sample, 2), s3 = amplitude<scatvec_h>(k, sample, 3);
            EXPECT_EQ(at(s0, k, sign * value), c(kc));
            EXPECT_LE(relative(at(s1, k, sign * value), std::sqrt(c(kc * kc) - four_pi * (film - top))), 1e-14);
            // At k = 0 the top medium's potential cancels to rounding only, far above kc².
            if (value > 0.0) {
                // Looser than the other checks: the potentials of layer 2 and the top medium
                // cancel up to rounding, and that residue weighs more when kc² is small.
                EXPECT_LE(relative(at(s2, k, sign * value), c(kc)), 1e-12);
            }
            EXPECT_LE(relative(at(s3, k, sign * value), std::sqrt(c(kc * kc) - four_pi * (si_sld - top))), 1e-14);
        }
    }
}

// A keyed graded material follows its slice count at once: the records, whose slices share one
// copy of it, hear the change through that copy while the sample's own change rebuilds them.
TEST_F(reftrans_test, a_new_slice_count_rebuilds_the_slices_of_a_keyed_graded_material) {
    const graded_materials g(3);
    const material_t water = g.make<m::gradient_mdb_amorphous_by_mid_density_material_h<material_t>>(
        string_setting("Material", "water"), g.db, constant(1.0) + g.position(), constant(1.0), constant(1.0),
        g.position(), true);
    // The graded layer is repeated twice, so each change of the slice count has to show up in both
    // repetitions.
    const multilayer_t sample =
        make_sample(slab_layer(vacuum), {make_stack(2, {make_layer(water, free_parameter(30.0), free_parameter(0.0))})},
                    slab_layer({si_sld, 0.0}));
    variable_t k("k");
    std::vector<cf_t> slices;
    // Ten functors are enough for the largest case, 5 slices in 2 repetitions. With fewer slices
    // the loop below uses just the first 2 × count of them, because higher indices then mean the
    // substrate or nothing at all.
    for (int i = 1; i <= 10; ++i) slices.push_back(amplitude<scatvec_h>(k, sample, i));
    // The count goes up from 3 to 5, down to 2, and back to 3, so both growing and shrinking the
    // records is covered.
    for (int count : {5, 2, 3}) {
        set(g.slices, count);
        // The top medium and substrate add 2 to the slices of both repetitions: 5 slices give 12
        // records, 2 give 6 and 3 give 8. The size is read before any evaluation at the new count.
        EXPECT_EQ(dynamic_cast<const scatvec_h&>(*slices[0].getp()).records().size(), 2u + 2 * count);
        for (int i = 0; i < 2 * count; ++i) {
            // The remainder maps a layer to its slice within a repetition: with 5 slices, i = 7 is
            // slice 2 of the second repetition. The expected wave number uses k² = 0.01² = 1e-4,
            // and the vacuum on top adds no potential.
            const c sld = water.getp()->make_slice(static_cast<std::size_t>(i % count))->get_sld(neutrons());
            EXPECT_LE(relative(at(slices[i], k, 0.01), std::sqrt(c(1e-4) - four_pi * sld)), 1e-14) << count << " " << i;
        }
    }
}

TEST_F(reftrans_test, clones_and_loads_evaluate_alike_and_own_their_sample) {
    const multilayer_t sample = sample_of(vacuum, films, {si_sld, 0.0});
    variable_t k("k"), z("z");
    std::vector<cf_t> nodes{amplitude<refl_h>(k, sample, 1), amplitude<trans_h>(k, sample, 2),
                            amplitude<scatvec_h>(k, sample, 1), wave_field(k, z, sample)};
    // Set once for the whole test: z belongs to the wave field, and 150 lies inside the second
    // film.
    z.set_value(150.0);
    for (cf_t& node : nodes) {
        const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, node); });
        cf_t loaded;
        archive_bytes::read(bytes, [&](auto& ar) { sz::load_functor_t(ar, loaded); });
        EXPECT_TRUE(archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, loaded); }) == bytes);
        cf_t copy(ulvane::core::deep_copy, node);
        // The pointer form of the cast gives null for a functor with a different base, so the
        // record count is checked just where this base applies. The copy must already report four
        // records before its first evaluation.
        const auto& impl =
            dynamic_cast<const rt::abc_reftrans_h<cf_t, ulvane::scattering::reflectivity::layerinfo_matrix_t>*>(
                copy.getp());
        if (impl) {
            EXPECT_EQ(impl->records().size(), 4u);
        }
        // The loaded functor has variables of its own, which are found by name: the one called "k"
        // gets the wave number and any other gets the depth 150. The copy is not set separately,
        // as it follows the original's k and z.
        std::vector<variable_t> variables = loaded.get_variables();
        for (double value : {0.004, 0.03}) {
            k.set_value(value);
            for (variable_t& v : variables) v.set_value(v.name() == "k" ? value : 150.0);
            const c expected = node.getp()->evaluate();
            EXPECT_EQ(copy.getp()->evaluate(), expected);
            EXPECT_EQ(loaded.getp()->evaluate(), expected);
        }
    }
}

TEST_F(reftrans_test, the_wave_field_writes_the_base_version_before_the_common_record) {
    const multilayer_t sample = sample_of(vacuum, films, {si_sld, 0.0});
    // A depth functor of the same variable, so that both variable lists hold k alone.
    variable_t k("k");
    const cf_t refl = amplitude<refl_h>(k, sample, 0), field = wave_field(k, k, sample);
    // Returns what the archive holds after the class name, which must occur in it; the bytes up to
    // the end of its first occurrence are dropped.
    const auto after_name = [](const cf_t& node, const std::string& name) {
        const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, node); });
        const std::string named = archive_bytes::as_string(archive_bytes::text(name));
        return bytes.substr(bytes.find(named) + named.size());
    };
    const std::string common = after_name(refl, "reftrans_refl_handler");
    const std::string wf = after_name(field, "reftrans_wf_handler");
    const std::string version = archive_bytes::as_string(archive_bytes::u32(0));
    // Its own class version, the base's, then the common record of the refl functor (after its
    // own class version), then the depth functor.
    ASSERT_GT(wf.size(), common.size() + 4);
    // The two versions take 4 bytes each, which is why the comparison with the common record
    // starts at byte 8 here and at byte 4 in the reflection functor's bytes.
    EXPECT_EQ(wf.substr(0, 8), version + version);
    EXPECT_TRUE(wf.substr(8, common.size() - 4) == common.substr(4));
}

TEST_F(reftrans_test, parallel_evaluation_equals_serial) {
    // Three repetitions of the two films give 1 + 6 + 1 = 8 records, so the indices 2, 3 and 5
    // used below fall in the first, second and third repetition.
    const multilayer_t sample = sample_of(vacuum, films, {si_sld, 0.0, 3.0}, 3);
    variable_t k("k"), z("z");
    std::vector<double> ks, kzs;
    for (int i = 0; i < 600; ++i) {
        // Runs from −0.002 to 0.098 in 600 points and so passes through zero, covering both signs
        // of k.
        ks.push_back(-0.002 + 0.1 * i / 599.0);
        kzs.push_back(ks.back());
        // The wave field has two variables, so its coordinates alternate k and z for each point.
        // The list holds 1200 numbers for 600 results, with depths from −40 to 559 that start
        // above the surface and reach the third repetition.
        kzs.push_back(-40.0 + i);
    }
    // The rows keep pointers to the coordinate lists, which therefore must stay alive and
    // unchanged until the loop is done.
    std::vector<std::pair<cf_t, const std::vector<double>*>> rows{{amplitude<refl_h>(k, sample, 2), &ks},
                                                                  {amplitude<trans_h>(k, sample, 5), &ks},
                                                                  {amplitude<scatvec_h>(k, sample, 3), &ks},
                                                                  {wave_field(k, z, sample), &kzs}};
    for (auto& [node, coordinates] : rows) {
        node.getp()->set_num_threads(1);
        // The result array is sized by the number of points, not by the length of the coordinate
        // list, which is twice as long for the wave field.
        array_t<c> serial(ks.size());
        node.getp()->evaluate_array(array_t<double>::make_from_vector(*coordinates), serial, false);
        node.getp()->set_num_threads(4);
        array_t<c> parallel(ks.size());
        node.getp()->evaluate_array(array_t<double>::make_from_vector(*coordinates), parallel, false);
        // Exact comparison: dividing the points among four threads must not change a single bit,
        // and the first difference ends the test with its index.
        for (std::size_t i = 0; i < ks.size(); ++i) ASSERT_EQ(parallel[i], serial[i]) << i;
    }
}

}  // namespace
