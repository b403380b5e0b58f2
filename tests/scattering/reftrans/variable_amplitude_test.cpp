// The amplitude functors over samples whose materials read a second variable: the polarised ones
// with a magnetic SLD that reads T or the wave number k, the scalar ones (whose records are
// children) with SLDs that read T. Array evaluation against the point path and a node built
// afresh at each point, parallel against serial, the point path against the characteristic
// matrices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "scattering/reflectivity/variable_samples.h"
#include "support/point_differential.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_depth_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_layer_amplitude_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_registration.h"
#include "ulvane/scattering/reftrans/polnreftrans_wavevec_h.h"
#include "ulvane/scattering/reftrans/reftrans_refl_h.h"
#include "ulvane/scattering/reftrans/reftrans_registration.h"
#include "ulvane/scattering/reftrans/reftrans_scatvec_h.h"
#include "ulvane/scattering/reftrans/reftrans_trans_h.h"
#include "ulvane/scattering/reftrans/reftrans_wf_h.h"

namespace {

using namespace variable_samples;
using namespace point_differential;
namespace rt = ulvane::scattering::reftrans;
using cf_t = ulvane::core::functor_t<c>;
using row = row_t<c>;

class variable_amplitude_test : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() {
        register_sample_test_classes();
        rt::register_polnreftrans_classes();
        rt::register_reftrans_classes();
        rt::register_reftrans_base_version();
    }
};

setting_t layer_index(int index) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Layer index", index, ""));
}

// The polarised functors: the field along z, whose basis is the fixed one; P1 = 0.7 and P2 = −0.7
// choose row 0 and column 1, and weigh the density by (1 ± P)/2.
constexpr double polariser = 0.7, analyser = -0.7;

// The magnetic films' variable magnetic SLD as a functor of the variables, and its value at a point.
struct magnetic_sld {
    std::function<real_t(const variables_t&)> functor;
    std::function<double(const point_t&)> at;
};
const magnetic_sld reads_t{[](const variables_t& v) { return constant(5e-7) * identity(v["T"]); },
                           [](const point_t& p) { return 5e-7 * p["T"]; }};
const magnetic_sld reads_k{[](const variables_t& v) { return constant(1e-4) * identity(v["k"]); },
                           [](const point_t& p) { return 1e-4 * p["k"]; }};

template <class H>
cf_t polarised(const variables_t& v, const magnetic_sld& magnetic, int index) {
    const multilayer_t sample =
        magnetic_films::sample([] { return constant(1.0); }, [&] { return magnetic.functor(v); });
    const auto field = field_of(0.0, 0.0, 3.0);
    const auto p1 = free_parameter(polariser, "P1"), p2 = free_parameter(analyser, "P2");
    if constexpr (std::is_constructible_v<H, real_t, multilayer_t, setting_t, ulvane::core::vector_t, parameter_t,
                                          parameter_t, source_t, real_t>)
        return cf_t(std::make_unique<H>(identity(v["k"]), sample, layer_index(index), field, p1, p2, neutrons(),
                                        identity(v["z"])));
    else
        return cf_t(std::make_unique<H>(identity(v["k"]), sample, layer_index(index), field, p1, p2, neutrons()));
}

// The functor H of the layer index over the magnetic SLD, as a row builds it.
template <class H>
std::function<cf_t(const variables_t&)> polarised_node(const magnetic_sld& magnetic, int index) {
    return [&magnetic, index](const variables_t& v) { return polarised<H>(v, magnetic, index); };
}

spin_abeles_t spin_reference(const point_t& p, const magnetic_sld& magnetic) {
    return spin_abeles_t(p["k"], magnetic_films::slabs(1.0, magnetic.at(p)), si_sld);
}

// Re Tr[ρ2 Ψ ρ1 Ψ†] with ρ = diag((1 + P)/2, (1 − P)/2) along the field.
double density(const matrix_t& psi) {
    const std::array<double, 2> in{(1 + polariser) / 2, (1 - polariser) / 2},
        out{(1 + analyser) / 2, (1 - analyser) / 2};
    double sum = 0.0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) sum += out[i] * std::norm(psi[2 * i + j]) * in[j];
    return sum;
}

// The selected element, or value, within 1e-9 of it.
expected_t<c> near(c value) { return {value, 1e-9 * std::abs(value) + 1e-14}; }

// The selected element of the wave function at the depth z.
std::function<expected_t<c>(const point_t&)> field_element(const magnetic_sld& magnetic) {
    return [&magnetic](const point_t& p) {
        return near(element(spin_reference(p, magnetic).field(p["z"]), polariser, analyser));
    };
}

// k: 0.01 and 0.02 for the two-valued patterns, 0.003 to 0.06 for the random one.
const std::vector<double> k_levels{0.01,  0.02,  0.003, 0.004, 0.005, 0.006, 0.008,
                                   0.012, 0.015, 0.025, 0.03,  0.045, 0.06};

using builder = std::function<cf_t(const variables_t&)>;
using reference = std::function<expected_t<c>(const point_t&)>;

// An amplitude functor, which evaluates point by point: within 8 ulp.
row amplitude_row(std::string name, std::vector<axis_t> grid, std::string second, std::vector<double> levels,
                  builder build, reference expected) {
    return {std::move(name),        std::move(grid),
            std::move(second),      std::move(levels),
            std::move(build),       {},
            within<c>(8 * 0x1p-52), "8 ulp",
            std::move(expected),    true,
            every_pattern,          dear_sizes};
}

// The records of the magnetic films: the top medium, 3 slices, the fixed film, the substrate.
constexpr int substrate_record = magnetic_films::slices + 2;
const axis_t polarised_k{"k", 0.002, 0.06}, polarised_depth{"z", -30.0, 260.0};

// The polarised functors over a magnetic SLD that reads T.
std::vector<row> polarised_rows() {
    const auto r = [](const point_t& p) { return near(element(spin_reference(p, reads_t).r, polariser, analyser)); };
    const auto t = [](const point_t& p) { return near(element(spin_reference(p, reads_t).t, polariser, analyser)); };
    const auto kz = [](const point_t& p) {
        const magnetic_slab slice = magnetic_films::slabs(1.0, reads_t.at(p)).front();
        return near(element(spin_function(slab_wave_numbers(p["k"], slice), slice.direction, [](c q) { return q; }),
                            polariser, analyser));
    };
    const auto rho = [](const point_t& p) { return near(density(spin_reference(p, reads_t).field(p["z"]))); };
    return {
        amplitude_row("polnreftrans_refl, magnetic SLD reading T", {polarised_k}, "T", t_levels,
                      polarised_node<rt::polnreftrans_refl_h<cf_t>>(reads_t, 0), r),
        amplitude_row("polnreftrans_trans, magnetic SLD reading T", {polarised_k}, "T", t_levels,
                      polarised_node<rt::polnreftrans_trans_h<cf_t>>(reads_t, substrate_record), t),
        amplitude_row("polnreftrans_propmat, magnetic SLD reading T", {polarised_k, polarised_depth}, "T", t_levels,
                      polarised_node<rt::polnreftrans_propmat_h<cf_t>>(reads_t, 0), field_element(reads_t)),
        amplitude_row("polnreftrans_wfnorm, magnetic SLD reading T", {polarised_k, polarised_depth}, "T", t_levels,
                      polarised_node<rt::polnreftrans_wfnorm_h<cf_t>>(reads_t, 0), rho),
        amplitude_row("polnreftrans_wavevec, magnetic SLD reading T", {polarised_k}, "T", t_levels,
                      polarised_node<rt::polnreftrans_wavevec_h<cf_t>>(reads_t, 1), kz),
        // The pattern runs over k itself.
        amplitude_row(
            "polnreftrans_refl, magnetic SLD reading k", {}, "k", k_levels,
            polarised_node<rt::polnreftrans_refl_h<cf_t>>(reads_k, 0),
            [](const point_t& p) { return near(element(spin_reference(p, reads_k).r, polariser, analyser)); }),
        amplitude_row("polnreftrans_propmat, magnetic SLD reading k", {polarised_depth}, "k", k_levels,
                      polarised_node<rt::polnreftrans_propmat_h<cf_t>>(reads_k, 0), field_element(reads_k)),
    };
}

template <class H>
cf_t scalar(const variables_t& v, int index) {
    const multilayer_t sample = t_films::sample(v["T"]);
    if constexpr (std::is_same_v<H, rt::reftrans_wf_h<cf_t>>)
        return cf_t(std::make_unique<H>(identity(v["k"]), sample, layer_index(index), neutrons(), identity(v["z"])));
    else
        return cf_t(std::make_unique<H>(identity(v["k"]), sample, layer_index(index), neutrons()));
}

template <class H>
builder scalar_node(int index) {
    return [index](const variables_t& v) { return scalar<H>(v, index); };
}

abeles_t scalar_reference(const point_t& p) { return abeles_t(p["k"], 0.0, t_films::slabs(p["T"]), si_sld); }

// The scalar functors over the T films, whose slices are records 1 to 8, the plain film 9 and the
// substrate 10.
std::vector<row> scalar_rows() {
    const axis_t k_axis{"k", 0.0025, 0.125}, depth{"z", -30.0, 330.0};
    constexpr int third_slice = 3, substrate = t_films::slices + 2;
    return {
        amplitude_row("reftrans_refl", {k_axis}, "T", t_levels, scalar_node<rt::reftrans_refl_h<cf_t>>(0),
                      [](const point_t& p) { return near(scalar_reference(p).r); }),
        amplitude_row("reftrans_trans", {k_axis}, "T", t_levels, scalar_node<rt::reftrans_trans_h<cf_t>>(substrate),
                      [](const point_t& p) { return near(scalar_reference(p).t); }),
        amplitude_row("reftrans_wf", {k_axis, depth}, "T", t_levels, scalar_node<rt::reftrans_wf_h<cf_t>>(0),
                      [](const point_t& p) { return near(scalar_reference(p).field(p["z"])); }),
        amplitude_row("reftrans_scatvec", {k_axis}, "T", t_levels,
                      scalar_node<rt::reftrans_scatvec_h<cf_t>>(third_slice),
                      [](const point_t& p) {
                          return near(normal_wave_number(p["k"], t_films::slabs(p["T"])[third_slice - 1].sld, 0.0));
                      }),
    };
}

const std::vector<row>& rows() {
    static const std::vector<row> table = [] {
        std::vector<row> all = polarised_rows();
        for (row& r : scalar_rows()) all.push_back(std::move(r));
        return all;
    }();
    return table;
}

ULVANE_POINT_DIFFERENTIAL_TESTS(variable_amplitude_test);

}  // namespace
