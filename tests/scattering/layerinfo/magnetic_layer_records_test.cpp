/*
 * Checks the per-layer records of magnetic reflectometry against closed formulas, without running
 * a whole calculator. A small sample is expanded into one record per layer, index 0 being the top
 * medium and 1 the layer under test. Magnetization is updated first, then potentials or wave
 * vectors, with the top record brought to the current k before the layer that takes it as an
 * argument. Exact comparisons are used where a result must carry no rounding, narrow tolerances
 * where two routes to the same number may round differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "scattering/reflectivity/magnetic_reflectometry.h"
#include "ulvane/scattering/layerinfo/magnetic_layer_records.h"
#include "ulvane/scattering/layerinfo/rebuild_layerinfo.h"

namespace {

using namespace magnetic_reflectometry;
namespace rf = ulvane::scattering::reflectivity;
using rf::spin_matrix_t;

class magnetic_layer_records_test : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since every test builds samples from the
    // registered classes.
    static void SetUpTestSuite() { register_sample_test_classes(); }
};

// Records of a vacuum top medium, one layer and a silicon substrate, their inputs filled as a
// calculator fills them.
template <class R>
std::vector<R> records_of(const layer_t& layer, const source_t& source) {
    std::vector<R> records;
    rf::rebuild_layerinfo(make_sample(slab_layer({0.0, 0.0}), {make_stack(1, {layer})}, slab_layer({si_sld, 0.0})),
                          records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        R& record = records[i];
        // The two record types take their inputs differently, and if constexpr compiles only the
        // matching branch, so neither type needs the other's members.
        if constexpr (std::is_same_v<R, rf::magnetic_layerinfo_t>) {
            rf::take_layer_inputs(record, i, source);
            // A new record has sign 0, so a usable one must be given explicitly.
            record.m_polariser_sign = 1;
        } else {
            record.m_source = source;
            record.m_material = record.getp()->get_material();
        }
    }
    return records;
}

// Checks the shape alone; the common diagonal value is left to the caller.
void expect_multiple_of_identity(const spin_matrix_t& m) {
    EXPECT_EQ(m.a01(), std::complex<double>(0.0));
    EXPECT_EQ(m.a10(), std::complex<double>(0.0));
    EXPECT_EQ(m.a00(), m.a11());
}

TEST_F(magnetic_layer_records_test, spin_matrices_have_their_eigenvalues_along_the_axis) {
    // 0.2304 + 0.36 + 0.4096 = 1, so no normalisation enters the comparison.
    const rf::spin_vector_t n{0.48, -0.6, 0.64};  // unit
    const c u(1.5, 0.25), v(-0.5, 2.0);
    const spin_matrix_t m = spin_matrix_t::from_spin_eigenvalues(u, v, n);
    // The state along +n must be scaled by u and the one along −n by v; the two checks are the two
    // rows of that product.
    for (double s : {1.0, -1.0}) {
        const std::array<c, 2> state = spin_state({n[0], n[1], n[2]}, s);
        const c eigenvalue = s > 0 ? u : v;
        EXPECT_LE(std::abs(m.a00() * state[0] + m.a01() * state[1] - eigenvalue * state[0]), 1e-15);
        EXPECT_LE(std::abs(m.a10() * state[0] + m.a11() * state[1] - eigenvalue * state[1]), 1e-15);
    }
    // Without an axis the two eigenvalues can only be averaged: (1 + 2.25i) / 2 = 0.5 + 1.125i,
    // exact in binary.
    const spin_matrix_t zero_axis = spin_matrix_t::from_spin_eigenvalues(u, v, {});
    EXPECT_EQ(zero_axis.a00(), (u + v) / 2.0);
    expect_multiple_of_identity(zero_axis);
}

TEST_F(magnetic_layer_records_test, a_new_record_has_identity_propagators_and_zero_amplitudes) {
    std::vector<rf::magnetic_layerinfo_t> records;
    rf::rebuild_layerinfo(make_sample(make_layer(0), {}, make_layer(0)), records);
    const rf::magnetic_layerinfo_t& r = records.front();
    for (const spin_matrix_t* m : {&r.m_wave, &r.m_inverse_wave, &r.m_phase, &r.m_inverse_phase}) {
        EXPECT_EQ(m->a00(), c(1.0));
        expect_multiple_of_identity(*m);
    }
    for (const spin_matrix_t* m : {&r.m_reflected, &r.m_transmitted, &r.m_layer_reflection, &r.m_interface_reflection})
        EXPECT_EQ(m->a00(), c(0.0));
    EXPECT_EQ(r.m_polariser_sign, 0);
    EXPECT_TRUE(r.m_material.empty());
    // A copy shares the layer and starts afresh.
    rf::magnetic_layerinfo_t filled = records.front();
    // A nonzero value makes the later check for 0 tell a fresh start from a plain member copy.
    filled.m_sigma = 3.0;
    const rf::magnetic_layerinfo_t copy(filled);
    EXPECT_EQ(copy.getp(), filled.getp());
    EXPECT_EQ(copy.m_sigma, 0.0);
}

TEST_F(magnetic_layer_records_test, a_non_magnetic_layer_has_no_axis_and_degenerate_spin_states) {
    auto records = records_of<rf::magnetic_layerinfo_t>(slab_layer({ni_sld, 50.0}), neutrons());
    rf::magnetic_layerinfo_t& top = records[0];
    rf::magnetic_layerinfo_t& layer = records[1];
    for (rf::magnetic_layerinfo_t& r : records) r.update_magnetization({0.0, 0.0, 1.0}, 1.0);
    // The top record must be at the same k before the layer is computed relative to it.
    top.update_top_wave_vectors(0.01);
    layer.update_wave_vectors(0.01, top);
    EXPECT_EQ(layer.m_layer_magnetic_sld, 0.0);
    EXPECT_EQ(layer.m_cosine, 0.0);
    EXPECT_EQ(layer.m_polarisation_axis, (rf::spin_vector_t{}));
    EXPECT_EQ(layer.m_axis, (rf::spin_vector_t{}));
    // With no magnetic part nothing separates the two spin states, so they must agree to the last
    // bit.
    EXPECT_EQ(layer.m_kz[0], layer.m_kz[1]);
    EXPECT_LE(std::abs(layer.m_kz[0] - normal_wave_number(0.01, ni_sld, 0.0)), 1e-17);
    for (const spin_matrix_t* m : {&layer.m_wave, &layer.m_inverse_wave, &layer.m_phase, &layer.m_inverse_phase})
        expect_multiple_of_identity(*m);
    // The Zeeman term of a field H gives the axis Ĥ and |M| = 2.31605e-4 |H|.
    top.m_zeeman = true;
    top.m_field = {0.0, 3.0, 4.0};
    top.update_magnetization({0.0, 0.0, 1.0}, 1.0);
    // |H| = √(3² + 4²) = 5, which gives 1.158025e-3 and the axis (0, 0.6, 0.8).
    EXPECT_DOUBLE_EQ(top.m_magnetic_sld, 2.31605e-4 * 5.0);
    EXPECT_NEAR(top.m_axis[1], 0.6, 2e-16);
    EXPECT_NEAR(top.m_axis[2], 0.8, 2e-16);
    // The field enters the total only; the layer's own magnetic part stays 0.
    EXPECT_EQ(top.m_layer_magnetic_sld, 0.0);
}

TEST_F(magnetic_layer_records_test, the_magnetic_vector_against_the_polarisation_axis) {
    // Magnetized along (sin 60°, 0, cos 60°), the axis −2 ẑ: cosine −cos 60°, the axis turned to +ẑ.
    auto records =
        records_of<rf::magnetic_layerinfo_t>(magnetic_layer(fe_sld, fe_magnetic_sld, 100.0, 0.0, 60.0), neutrons());
    rf::magnetic_layerinfo_t& layer = records[1];
    // The second argument is the length of the axis vector, here 2. The cosine is then 0.5 · (−2)
    // / 2 = −0.5, independent of that length.
    layer.update_magnetization({0.0, 0.0, -2.0}, 2.0);
    EXPECT_NEAR(layer.m_layer_magnetic_sld, fe_magnetic_sld, 1e-21);
    EXPECT_NEAR(layer.m_cosine, -0.5, 1e-15);
    EXPECT_NEAR(layer.m_polarisation_axis[2], 1.0, 1e-15);
    // Only the polarisation axis is turned; the magnetic axis keeps its own direction, with x
    // component sin 60°.
    EXPECT_NEAR(layer.m_axis[0], std::sqrt(3.0) / 2.0, 1e-15);
    layer.update_potentials();
    // Turning the axis makes the projection positive, hence +0.5 and not −0.5.
    EXPECT_NEAR(layer.m_parallel_potential, four_pi * fe_magnetic_sld * 0.5, 1e-20);
}

TEST_F(magnetic_layer_records_test, the_gamma_factor_scales_the_magnetic_potentials_only) {
    // The factors equal |sin γ|, so 30° and −30° both give 0.5, except at γ = 0, where the factor
    // is 1 and not 0.
    for (const auto& [gamma, factor] :
         std::vector<std::pair<double, double>>{{0.0, 1.0}, {90.0, 1.0}, {30.0, 0.5}, {-30.0, 0.5}}) {
        auto records = records_of<rf::magnetic_layerinfo_t>(
            magnetic_layer(fe_sld, fe_magnetic_sld, 100.0, 0.0, 0.0, gamma), neutrons());
        rf::magnetic_layerinfo_t& layer = records[1];
        layer.update_magnetization({0.0, 0.0, 1.0}, 1.0);
        layer.update_potentials();
        EXPECT_NEAR(layer.m_magnetic_potential, four_pi * fe_magnetic_sld * factor, 1e-15 * four_pi * fe_magnetic_sld)
            << gamma;
        // Magnetization and polarisation axis are both along z, so the parallel part is the whole
        // magnetic potential.
        EXPECT_NEAR(layer.m_parallel_potential, four_pi * fe_magnetic_sld * factor, 1e-15 * four_pi * fe_magnetic_sld);
        EXPECT_NEAR(layer.m_axis[2], 1.0, 1e-15);
        // The nuclear potential must not pick up the factor.
        EXPECT_NEAR(layer.m_potential.real(), four_pi * fe_sld, 1e-20);
    }
}

TEST_F(magnetic_layer_records_test, a_fixed_reference_replaces_the_top_medium) {
    auto records = records_of<rf::magnetic_layerinfo_t>(magnetic_layer(fe_sld, fe_magnetic_sld, 100.0), neutrons());
    for (auto& r : records) r.update_magnetization({0.0, 0.0, 1.0}, 1.0);
    rf::magnetic_layerinfo_t& layer = records[1];
    const double k = 0.02, w = 1e-5;
    // The vacuum top would contribute 0, so a nonzero w shows which reference was used. Both
    // members must be set before the wave vectors are updated.
    layer.m_reference = w;
    layer.m_fixed_reference = true;
    records[0].update_top_wave_vectors(k);
    layer.update_wave_vectors(k, records[0]);
    // Index 0 adds the magnetic SLD to the nuclear one and index 1 subtracts it. The complex
    // square root also covers a negative argument.
    EXPECT_LE(std::abs(layer.m_kz[0] - std::sqrt(c(k * k - four_pi * (fe_sld + fe_magnetic_sld) + w))), 1e-17);
    EXPECT_LE(std::abs(layer.m_kz[1] - std::sqrt(c(k * k - four_pi * (fe_sld - fe_magnetic_sld) + w))), 1e-17);
}

TEST_F(magnetic_layer_records_test, the_wave_vector_record_of_the_top_medium_gives_k) {
    const layer_t fe = magnetic_layer(fe_sld, fe_magnetic_sld, 100.0, 0.0, 90.0);
    auto records = records_of<rf::magnetic_wvinfo_t>(fe, neutrons());
    records[0].m_magnetic_potential = 7.0;  // stale values from an earlier k do not matter
    // The same records serve both values of k, so the second pass also starts from what the first
    // left behind.
    for (double k : {0.003, 0.05}) {
        // The top medium is its own reference, so its potential cancels and both spin states keep
        // k.
        records[0].update_wave_vectors(k, records[0]);
        records[1].update_wave_vectors(k, records[0]);
        EXPECT_EQ(records[0].m_kz[0], records[0].m_kz[1]);
        EXPECT_NEAR(std::abs(records[0].m_kz[0] - k), 0.0, 1e-17);
        const magnetic_slab slab{fe_sld, fe_magnetic_sld, direction_of(0.0, 90.0), 100.0};
        const std::array<c, 2> expected = slab_wave_numbers(k, slab);
        EXPECT_LE(std::abs(records[1].m_kz[0] - expected[0]), 1e-17);
        EXPECT_LE(std::abs(records[1].m_kz[1] - expected[1]), 1e-17);
        // An angle of 90° puts the magnetization along x.
        EXPECT_NEAR(records[1].m_direction[0], 1.0, 1e-15);
    }
}

}  // namespace
