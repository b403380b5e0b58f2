// The reflectivity calculators over samples whose materials read a second variable T, alone and
// nested in an integral and a derivative over T: array evaluation against the point path and a
// node built afresh at each point, parallel against serial, the point path against the
// characteristic matrices (the kinematic sum for the kinematic calculator).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/integration/gauss_legendre.h"
#include "scattering/reflectivity/variable_samples.h"
#include "support/nested_nodes.h"
#include "support/point_differential.h"
#include "support/round_trip.h"
#include "ulvane/core/derivative/numderiv_registration.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/integration/agk_registration.h"
#include "ulvane/scattering/reflectivity/pnr_maranville_h.h"
#include "ulvane/scattering/reflectivity/pnr_registration.h"
#include "ulvane/scattering/reflectivity/pnr_specrefl_h.h"
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"
#include "ulvane/scattering/reflectivity/specrefl_dynamic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_kinematic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_matrix_lr_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"

namespace {

using namespace variable_samples;
using namespace point_differential;
namespace rf = ulvane::scattering::reflectivity;
using row = row_t<double>;

class variable_sample_test : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() {
        register_sample_test_classes();
        rf::register_reflectivity_classes();
        rf::register_pnr_classes();
        ulvane::core::integration::register_agk_classes();
        ulvane::core::derivative::register_numderiv_classes();
    }
};

// Q from below the edges of every T to well above them; above them for the rows nested over T,
// whose integrands are then smooth in T.
const axis_t q_axis{"Q", 0.005, 0.25}, q_above_edges{"Q", 0.02, 0.25};

double half(double q) { return std::max(std::abs(q), 2.220446049250313e-15) / 2.0; }

// R of the T films by their characteristic matrices.
double abeles_reflectivity(double q, double t) {
    return std::norm(abeles_t(half(q), 0.0, t_films::slabs(t), si_sld).r);
}

// |Σ 4π Δρ/Q² exp(iQz)|² over the steps of the T films at their depths z.
double kinematic_reflectivity(double q, double t) {
    const double k = half(q);
    c sum = 0.0, above = 0.0;
    double depth = 0.0;
    std::vector<slab> steps = t_films::slabs(t);
    steps.push_back({si_sld, 0.0});
    for (const slab& s : steps) {
        sum += four_pi * (s.sld - above) / (4.0 * k * k) * std::exp(c(0.0, 2.0 * k * depth));
        depth += s.thickness;
        above = s.sld;
    }
    return std::norm(sum);
}

// The polarised calculators' sample: the nuclear SLD of the graded film scaled by T/10, its
// magnetic SLD 5e-7·T; the field along x, the spin-flip channel (up in, down out).
const direction_t along_x{1.0, 0.0, 0.0};
double spin_flip_reflectivity(double q, double t) {
    return channel(spin_abeles_t(half(q), magnetic_films::slabs(t / 10.0, 5e-7 * t), si_sld).r, along_x, -1.0, 1.0);
}

template <class H>
real_t calculator(const variables_t& v) {
    return real_t(std::make_unique<H>(identity(v["Q"]), t_films::sample(v["T"]), neutrons()));
}

// The wavelength film under a source of wavelength L.
double wavelength_reflectivity(double q, double wavelength) {
    return std::norm(abeles_t(half(q), 0.0, wavelength_film::slabs(wavelength), si_sld).r);
}

template <class H>
real_t over_wavelength(const variables_t& v) {
    return real_t(std::make_unique<H>(identity(v["Q"]), wavelength_film::sample(), neutrons_of(v["L"])));
}

// The wavelength film at 1.8 Å, at the scattering vector Q·(1 + T/100) that the Q functor makes.
double scaled_q(const point_t& p) { return p["Q"] * (1.0 + p["T"] / 100.0); }
template <class H>
real_t over_scaled_q(const variables_t& v) {
    return real_t(std::make_unique<H>(identity(v["Q"]) * (constant(1.0) + constant(0.01) * identity(v["T"])),
                                      wavelength_film::sample(), neutrons()));
}

// The T films over a variable U of the user's, who then replaces U by T on the calculator and sets
// a nickel substrate in the sample: the replacement and the edit act on the one sample that the
// user and the calculator hold.
template <class H>
real_t replaced_by_the_user(const variables_t& v) {
    const variable_t u("U");
    multilayer_t sample = t_films::sample(u);
    real_t node(std::make_unique<H>(identity(v["Q"]), sample, neutrons()));
    node.getp()->replace_variable(u, v["T"]);
    sample.getp()->set_substrate(slab_layer({ni_sld, 0.0}));
    return node;
}

template <class H>
real_t polarised(const variables_t& v) {
    const variable_t& t = v["T"];
    const multilayer_t sample = magnetic_films::sample([&] { return constant(0.1) * identity(t); },
                                                       [&] { return constant(5e-7) * identity(t); });
    return real_t(std::make_unique<H>(
        identity(v["Q"]), sample, neutrons(), field_of(0.5, 0.0, 0.0), free_parameter(1.0, "P1"),
        free_parameter(-1.0, "P2"),
        setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("Zeeman", false, ""))));
}

real_t integral_over_t(const real_t& f, const variables_t& v) {
    return nested_nodes::integral(f, v["T"], 1.0, 3.0, 1e-10);
}
real_t integral_over_l(const real_t& f, const variables_t& v) {
    return nested_nodes::integral(f, v["L"], 1.0, 3.0, 1e-10);
}
real_t derivative_in_t(const real_t& f, const variables_t& v) { return nested_nodes::derivative(f, v["T"]); }

// The integral of f over T from 1 to 3 by two panels of the 20-point Gauss-Legendre rule.
template <class Fn>
double over_t(Fn&& f) {
    static const ulvane::test::gauss_legendre_rule rule = ulvane::test::golub_welsch(20);
    return static_cast<double>(ulvane::test::gauss_legendre_integral(
        [&](long double t) { return static_cast<long double>(f(static_cast<double>(t))); }, 1.0L, 3.0L, 2, rule));
}

// R by the characteristic matrices within 1e-9 of R, by the kinematic sum within 1e-11; the
// spin-flip channel within 1e-9.
expected_t<double> matrices(const point_t& p) {
    const double r = abeles_reflectivity(p["Q"], p["T"]);
    return {r, 1e-9 * r + 1e-16};
}
expected_t<double> kinematic_sum(const point_t& p) {
    const double r = kinematic_reflectivity(p["Q"], p["T"]);
    return {r, 1e-11 * r};
}
expected_t<double> wavelength_matrices(const point_t& p) {
    const double r = wavelength_reflectivity(p["Q"], p["L"]);
    return {r, 1e-9 * r + 1e-16};
}
expected_t<double> scaled_q_matrices(const point_t& p) {
    const double r = wavelength_reflectivity(scaled_q(p), 1.8);
    return {r, 1e-9 * r + 1e-16};
}
expected_t<double> nickel_matrices(const point_t& p) {
    const double r = std::norm(abeles_t(half(p["Q"]), 0.0, t_films::slabs(p["T"]), ni_sld).r);
    return {r, 1e-9 * r + 1e-16};
}
expected_t<double> spin_flip(const point_t& p) {
    const double r = spin_flip_reflectivity(p["Q"], p["T"]);
    return {r, 1e-9 * r + 1e-15};
}

// The integrals over T of R and of the spin-flip channel, by Gauss-Legendre within 1e-8; the
// derivative in T by a central difference of step 1e-4·T, within 1e-6 of it and of what the
// node's difference of step 1.5e-8·T makes of the block contract: the node samples R through the
// block path, which may keep that distance from R at either end.
expected_t<double> integrated_matrices(const point_t& p) {
    const double r = over_t([&](double t) { return abeles_reflectivity(p["Q"], t); });
    return {r, 1e-8 * r};
}
expected_t<double> integrated_spin_flip(const point_t& p) {
    const double r = over_t([&](double t) { return spin_flip_reflectivity(p["Q"], t); });
    return {r, 1e-8 * r + 1e-15};
}
expected_t<double> integrated_wavelength_matrices(const point_t& p) {
    const double r = over_t([&](double wavelength) { return wavelength_reflectivity(p["Q"], wavelength); });
    return {r, 1e-8 * r};
}
expected_t<double> differentiated_matrices(const point_t& p) {
    const double q = p["Q"], t = p["T"], h = 1e-4 * t;
    const double d = (abeles_reflectivity(q, t + h) - abeles_reflectivity(q, t - h)) / (2.0 * h);
    const double r = abeles_reflectivity(q, t);
    const double contract = 8 * 0x1p-52 * static_cast<double>(t_films::records() - 1) * std::max(r, std::sqrt(r));
    return {d, 1e-6 * std::abs(d) + 4.0 * contract / (1.5e-8 * t)};
}

using builder = std::function<real_t(const variables_t&)>;
using reference = std::function<expected_t<double>(const point_t&)>;

// A calculator over Q and the second variable (T, or the wavelength L) within the block contract
// of its sample's records (by default the T films').
row scalar_row(const char* name, builder build, reference expected, std::vector<std::size_t> sizes = default_sizes,
               std::string second = "T", std::size_t records = t_films::records()) {
    return {name,
            {q_axis},
            std::move(second),
            t_levels,
            std::move(build),
            {},
            [records](double got, double want) { return reflectometry::within_block_contract(got, want, records); },
            "the block contract of " + std::to_string(records) + " records",
            std::move(expected),
            true,
            every_pattern,
            std::move(sizes)};
}

// A polarised calculator, which evaluates point by point: within 8 ulp.
row polarised_row(const char* name, builder build) {
    return {name,    {q_axis},  "T",  t_levels,      std::move(build), {}, within<double>(8 * 0x1p-52),
            "8 ulp", spin_flip, true, every_pattern, dear_sizes};
}

// A calculator nested in an integral over T (which no longer lists T, the same at every pattern)
// or a derivative in T, above the edges.
row integral_row(const char* name, builder build, reference expected, std::string second = "T") {
    const bool over_l = second == "L";
    return {name,
            {q_above_edges},
            std::move(second),
            t_levels,
            std::move(build),
            over_l ? integral_over_l : integral_over_t,
            within<double>(1e-9),
            "1e-9 relative",
            std::move(expected),
            false,
            {pattern_t::constant},
            dear_sizes};
}
row derivative_row(const char* name, builder build, reference expected) {
    return {name,
            {q_above_edges},
            "T",
            t_levels,
            std::move(build),
            derivative_in_t,
            within<double>(1e-6, 1e-13),
            "1e-6 relative and 1e-13",
            std::move(expected),
            true,
            every_pattern,
            dear_sizes};
}

const std::vector<row>& rows() {
    static const std::vector<row> table = {
        scalar_row("Parratt", calculator<rf::specrefl_parratt_h<real_t>>, matrices),
        scalar_row("kinematic", calculator<rf::specrefl_kinematic_h<real_t>>, kinematic_sum),
        scalar_row("dynamic", calculator<rf::specrefl_dynamic_h<real_t>>, matrices),
        // Its point path, the reference of its block path, takes some 15 us a point.
        scalar_row("matrix_lr", calculator<rf::specrefl_matrix_lr_h<real_t>>, matrices, dear_sizes),
        polarised_row("pnr_specrefl", polarised<rf::pnr_specrefl_h<real_t>>),
        polarised_row("pnr_maranville", polarised<rf::pnr_maranville_h<real_t>>),
        integral_row("integral over T of Parratt", calculator<rf::specrefl_parratt_h<real_t>>, integrated_matrices),
        integral_row("integral over T of pnr_specrefl", polarised<rf::pnr_specrefl_h<real_t>>, integrated_spin_flip),
        derivative_row("derivative in T of Parratt", calculator<rf::specrefl_parratt_h<real_t>>,
                       differentiated_matrices),
        // The source, the Q functor and the user's replacement read the second variable; the
        // sample of the first two reads none.
        scalar_row("Parratt under a source of wavelength L", over_wavelength<rf::specrefl_parratt_h<real_t>>,
                   wavelength_matrices, default_sizes, "L", wavelength_film::records()),
        scalar_row("dynamic under a source of wavelength L", over_wavelength<rf::specrefl_dynamic_h<real_t>>,
                   wavelength_matrices, default_sizes, "L", wavelength_film::records()),
        integral_row("integral over L of Parratt under a source of wavelength L",
                     over_wavelength<rf::specrefl_parratt_h<real_t>>, integrated_wavelength_matrices, "L"),
        scalar_row("Parratt over a Q functor of T", over_scaled_q<rf::specrefl_parratt_h<real_t>>, scaled_q_matrices,
                   default_sizes, "T", wavelength_film::records()),
        scalar_row("Parratt after the user replaced U by T and edited the sample",
                   replaced_by_the_user<rf::specrefl_parratt_h<real_t>>, nickel_matrices),
        scalar_row("dynamic after the user replaced U by T and edited the sample",
                   replaced_by_the_user<rf::specrefl_dynamic_h<real_t>>, nickel_matrices),
    };
    return table;
}

ULVANE_POINT_DIFFERENTIAL_TESTS(variable_sample_test);

TEST_F(variable_sample_test, an_integral_over_t_loads_back_with_its_integrand_reading_its_own_variable) {
    // The integrand reads the integral's hidden variable through a sample of its own, which the
    // archive holds: the loaded integral is the same, and the caller's calculator still follows T.
    const variables_t v({"Q", "T"});
    real_t parratt = calculator<rf::specrefl_parratt_h<real_t>>(v);
    real_t integral = integral_over_t(parratt, v);
    real_t loaded = archive_bytes::round_trip(integral);
    const std::vector<variable_t> variables = loaded.get_variables();
    ASSERT_EQ(variables.size(), 1u);
    for (double q : {0.03, 0.08}) {
        v.set({q, 2.0});
        variables[0].set_value(q);
        const double expected = over_t([&](double t) { return abeles_reflectivity(q, t); });
        EXPECT_NEAR(loaded.getp()->evaluate(), expected, 1e-8 * expected) << q;
        EXPECT_EQ(loaded.getp()->evaluate(), integral.getp()->evaluate()) << q;
        EXPECT_NEAR(parratt.getp()->evaluate(), abeles_reflectivity(q, 2.0), 1e-9 * abeles_reflectivity(q, 2.0)) << q;
    }
}

// A rough sample's matrix block, whose points beside a critical edge take the point path's value,
// over points at the edge of the first slice at T = 2 and a last point far from it at T = 3: each
// value is the point path's, and the records (their potentials bit for bit) and the last result
// are what the point path leaves at the last point.
TEST_F(variable_sample_test, a_matrix_block_beside_an_edge_leaves_its_last_points_records) {
    using matrix_h = rf::specrefl_matrix_lr_h<real_t>;
    const variables_t v({"Q", "T"});
    const auto make = [&] {
        return real_t(std::make_unique<matrix_h>(identity(v["Q"]), t_films::sample(v["T"], 3.0), neutrons()));
    };
    real_t block_node = make(), point_node = make();
    // k² equals the first slice's potential 4π·2e-6 at its edge.
    const double edge = 2.0 * std::sqrt(four_pi * 2e-6);
    const std::vector<std::vector<double>> points = {{edge, 2.0}, {edge * (1.0 + 1e-3), 2.0}, {0.08, 3.0}};
    std::vector<double> coordinates;
    for (const std::vector<double>& point : points)
        for (const variable_t& listed : block_node.get_variables()) {
            const std::size_t j = v.index_of(listed);
            coordinates.push_back(j < point.size() ? point[j] : 0.0);
        }
    block_node.getp()->set_num_threads(1);
    ulvane::core::array_t<double> out(points.size());
    block_node.getp()->evaluate_array(ulvane::core::array_t<double>::make_from_vector(coordinates), out, false);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        v.set(points[i]);
        EXPECT_EQ(out[i], point_node.getp()->evaluate()) << i;
    }
    v.set(points.back());
    const double last = point_node.getp()->evaluate();
    const auto& block = dynamic_cast<const matrix_h&>(*block_node.getp());
    const auto& point = dynamic_cast<const matrix_h&>(*point_node.getp());
    EXPECT_TRUE(reflectometry::within_matrix_contract(out[points.size() - 1], last, t_films::records()));
    EXPECT_EQ(block.last_result(), out[points.size() - 1]);
    ASSERT_EQ(block.records().size(), point.records().size());
    for (std::size_t j = 0; j < block.records().size(); ++j) {
        EXPECT_EQ(block.records()[j].m_potential, point.records()[j].m_potential) << j;
        EXPECT_LE(std::abs(block.records()[j].m_kz - point.records()[j].m_kz),
                  1e-12 * std::abs(point.records()[j].m_kz))
            << j;
    }
}

}  // namespace

namespace {

// The identity of the multilayer that the calculator holds.
std::uint64_t sample_of(real_t& node) {
    std::uint64_t found = 0;
    node.visit_entities(
        [&](auto* entity) {
            if (auto* sample = dynamic_cast<multilayer_t*>(entity)) found = sample->get_hash_int();
        },
        1);
    return found;
}

TEST_F(variable_sample_test, a_users_replacement_acts_on_the_users_sample_and_a_copys_on_one_of_its_own_once) {
    const variables_t v({"Q", "T"});
    const variable_t u("U"), t2("T2"), q2("Q2");
    multilayer_t sample = t_films::sample(u);
    real_t caller(std::make_unique<rf::specrefl_parratt_h<real_t>>(identity(v["Q"]), sample, neutrons()));
    caller.getp()->replace_variable(u, v["T"]);
    EXPECT_EQ(sample_of(caller), sample.get_hash_int());
    EXPECT_TRUE(sample.getp()->has_variable(v["T"]));
    EXPECT_FALSE(sample.getp()->has_variable(u));

    // A clone shares the sample until a replacement would reach it; then it owns one copy, which
    // later replacements act on.
    real_t clone(ulvane::core::deep_copy, caller);
    EXPECT_EQ(sample_of(clone), sample.get_hash_int());
    clone.getp()->replace_variable(v["Q"], q2);
    EXPECT_EQ(sample_of(clone), sample.get_hash_int());
    clone.getp()->replace_variable(v["T"], t2);
    const std::uint64_t own = sample_of(clone);
    EXPECT_NE(own, sample.get_hash_int());
    clone.getp()->replace_variable(t2, u);
    EXPECT_EQ(sample_of(clone), own);
    EXPECT_TRUE(sample.getp()->has_variable(v["T"]));
    for (double t : {2.0, 6.0}) {
        v.set({0.04, t});
        q2.set_value(0.04);
        u.set_value(t + 1.0);
        const double expected = abeles_reflectivity(0.04, t), clone_expected = abeles_reflectivity(0.04, t + 1.0);
        EXPECT_NEAR(caller.getp()->evaluate(), expected, 1e-9 * expected) << t;
        EXPECT_NEAR(clone.getp()->evaluate(), clone_expected, 1e-9 * clone_expected) << t;
    }
}

}  // namespace
