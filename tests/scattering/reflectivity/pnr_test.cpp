#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scattering/reflectivity/magnetic_reflectometry.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/number_text.h"
#include "ulvane/scattering/reflectivity/pnr_maranville_h.h"
#include "ulvane/scattering/reflectivity/pnr_registration.h"
#include "ulvane/scattering/reflectivity/pnr_specrefl_h.h"
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"

namespace {

using namespace magnetic_reflectometry;
namespace rf = ulvane::scattering::reflectivity;
namespace sz = ulvane::core::serialization;
using ulvane::core::vector_t;
using specrefl_h = rf::pnr_specrefl_h<real_t>;
using maranville_h = rf::pnr_maranville_h<real_t>;
using parratt_h = rf::specrefl_parratt_h<real_t>;

class pnr_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        register_sample_test_classes();
        rf::register_reflectivity_classes();
        rf::register_pnr_classes();
    }
};

setting_t mode(bool zeeman) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("Zeeman", zeeman, ""));
}

// A polarised calculator at the value of q, with its own polariser and analyser parameters.
struct polarised {
    variable_t q{"Q"};
    parameter_t p1, p2;
    real_t node;

    template <class H>
    static polarised of(const multilayer_t& sample, vector_t field, double polariser, double analyser, bool zeeman) {
        polarised p;
        p.p1 = free_parameter(polariser, "P1");
        p.p2 = free_parameter(analyser, "P2");
        p.node = real_t(std::make_unique<H>(test_functors::probe(p.q), sample, neutrons(), std::move(field), p.p1, p.p2,
                                            mode(zeeman)));
        return p;
    }

    double at(double value) {
        q.set_value(value);
        return node.getp()->evaluate();
    }
    double at(double value, double polariser, double analyser) {
        set(p1, polariser);
        set(p2, analyser);
        return at(value);
    }
};

std::vector<double> q_grid(double from, double to, int count) {
    std::vector<double> qs;
    for (int i = 0; i < count; ++i) qs.push_back(from + (to - from) * i / (count - 1));
    return qs;
}

// |a − b| within `relative` of |b|, or below the absolute floor.
void expect_close(double a, double b, double rel, double floor, const std::string& where) {
    EXPECT_LE(std::abs(a - b), rel * std::abs(b) + floor) << where << ": " << a << " vs " << b;
}

const slab vacuum{0.0, 0.0};
const std::vector<slab> rough_films{{ni_sld, 120.0, 4.0}, {ti_sld, 80.0, 6.0}};
const std::vector<slab> sharp_films{{ni_sld, 120.0}, {ti_sld, 80.0}};

TEST_F(pnr_test, a_non_magnetic_sample_gives_the_parratt_reflectivity_in_both_methods) {
    for (const auto* films : {&sharp_films, &rough_films}) {
        const bool rough = films == &rough_films;
        const multilayer_t sample = sample_of(vacuum, *films, {si_sld, 0.0, rough ? 3.0 : 0.0});
        variable_t q("Q");
        real_t parratt(std::make_unique<parratt_h>(test_functors::probe(q), sample, neutrons()));
        for (const direction_t& h : {direction_t{0.0, 0.0, 2.0}, direction_t{1.0, -0.5, 0.3}}) {
            auto density = polarised::of<specrefl_h>(sample, field_of(h[0], h[1], h[2]), 1.0, 1.0, false);
            auto four = polarised::of<maranville_h>(sample, field_of(h[0], h[1], h[2]), 1.0, 1.0, false);
            for (double value : q_grid(0.005, 0.15, 59)) {
                q.set_value(value);
                const double expected = parratt.getp()->evaluate();
                expect_close(density.at(value), expected, 1e-10, 0.0, "density Q=" + std::to_string(value));
                expect_close(four.at(value), expected, 1e-10, 0.0, "4x4 Q=" + std::to_string(value));
            }
        }
    }
}

// 200 Å of Fe on Si, magnetized in the plane at 60° from z, the field along x; no roughness.
struct fe_on_si {
    double gamma_degrees = 0.0;
    double magnetic = fe_magnetic_sld;

    multilayer_t sample() const {
        return make_sample(slab_layer(vacuum),
                           {make_stack(1, {magnetic_layer(fe_sld, magnetic, 200.0, 0.0, 60.0, gamma_degrees)})},
                           slab_layer({si_sld, 0.0}));
    }
    // The reference with the magnetic SLD scaled by `scale`.
    spin_abeles_t reference(double k, double scale = 1.0) const {
        return spin_abeles_t(k, {{fe_sld, magnetic * scale, direction_of(0.0, 60.0), 200.0}}, si_sld);
    }
};

const direction_t along_x{1.0, 0.0, 0.0};

TEST_F(pnr_test, four_channels_of_a_magnetic_film_match_the_spin_space_characteristic_matrix) {
    const fe_on_si fe;
    const multilayer_t sample = fe.sample();
    auto density = polarised::of<specrefl_h>(sample, field_of(0.5, 0.0, 0.0), 1.0, 1.0, false);
    auto four = polarised::of<maranville_h>(sample, field_of(0.5, 0.0, 0.0), 1.0, 1.0, false);
    double largest_flip = 0.0;
    for (double value : q_grid(0.005, 0.15, 59)) {
        const spin_abeles_t expected = fe.reference(value / 2.0);
        for (double p1 : {1.0, -1.0})
            for (double p2 : {1.0, -1.0}) {
                const double channel_value = channel(expected.r, along_x, p2, p1);
                const std::string where =
                    "Q=" + std::to_string(value) + " P1=" + std::to_string(p1) + " P2=" + std::to_string(p2);
                expect_close(density.at(value, p1, p2), channel_value, 1e-9, 1e-15, "2x2 " + where);
                expect_close(four.at(value, p1, p2), channel_value, 1e-9, 1e-15, "4x4 " + where);
                if (p1 != p2) largest_flip = std::max(largest_flip, channel_value);
            }
    }
    // The magnetization at 30° from the field flips spins.
    EXPECT_GT(largest_flip, 1e-4);
}

TEST_F(pnr_test, polariser_up_and_analyser_down_leave_only_the_spin_flip_channel) {
    const fe_on_si fe;
    auto four = polarised::of<maranville_h>(fe.sample(), field_of(0.5, 0.0, 0.0), 1.0, -1.0, false);
    for (double value : {0.012, 0.02, 0.05}) {
        const spin_abeles_t expected = fe.reference(value / 2.0);
        const double flip = channel(expected.r, along_x, -1.0, 1.0);
        EXPECT_GT(flip, 1e-7);
        expect_close(four.at(value), flip, 1e-9, 0.0, std::to_string(value));
    }
}

TEST_F(pnr_test, the_gamma_factor_scales_the_magnetic_potentials) {
    // γ = 30° halves them; γ = 0 and γ = 90° leave them as they are.
    for (const auto& [gamma, scale] : std::vector<std::pair<double, double>>{{30.0, 0.5}, {0.0, 1.0}, {90.0, 1.0}}) {
        const fe_on_si fe{gamma};
        auto density = polarised::of<specrefl_h>(fe.sample(), field_of(0.5, 0.0, 0.0), 1.0, 1.0, false);
        auto four = polarised::of<maranville_h>(fe.sample(), field_of(0.5, 0.0, 0.0), 1.0, 1.0, false);
        for (double value : {0.011, 0.03, 0.09}) {
            const spin_abeles_t expected = fe.reference(value / 2.0, scale);
            for (double p1 : {1.0, -1.0})
                for (double p2 : {1.0, -1.0}) {
                    const double channel_value = channel(expected.r, along_x, p2, p1);
                    const std::string where = "gamma=" + std::to_string(gamma) + " Q=" + std::to_string(value);
                    expect_close(density.at(value, p1, p2), channel_value, 1e-9, 1e-15, where);
                    expect_close(four.at(value, p1, p2), channel_value, 1e-9, 1e-15, where);
                }
        }
        const auto& records = dynamic_cast<const specrefl_h*>(density.node.getp())->records();
        EXPECT_NEAR(records[1].m_magnetic_potential, four_pi * fe_magnetic_sld * scale,
                    1e-15 * four_pi * fe_magnetic_sld);
    }
}

TEST_F(pnr_test, zeeman_mode_and_the_4x4_method_agree_for_in_plane_magnetisation) {
    const fe_on_si fe;
    const multilayer_t sample = fe.sample();
    // A field whose Zeeman term is comparable to the nuclear potentials.
    for (const direction_t& h : {direction_t{0.01, 0.0, 0.0}, direction_t{0.0, 0.0, -0.02}}) {
        auto zeeman = polarised::of<specrefl_h>(sample, field_of(h[0], h[1], h[2]), 1.0, 1.0, true);
        auto four = polarised::of<maranville_h>(sample, field_of(h[0], h[1], h[2]), 1.0, 1.0, true);
        for (double value : q_grid(0.005, 0.15, 30))
            for (const auto& [p1, p2] :
                 std::vector<std::pair<double, double>>{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0.4, -0.2}})
                expect_close(zeeman.at(value, p1, p2), four.at(value, p1, p2), 1e-9, 1e-15,
                             "Q=" + std::to_string(value));
    }
}

// The four modes: the 2x2 and the 4x4 method, each without and with the Zeeman term.
struct calculators {
    std::vector<polarised> nodes;
    std::vector<bool> zeeman;

    calculators(const multilayer_t& sample, const direction_t& h) {
        for (bool z : {false, true}) {
            nodes.push_back(polarised::of<specrefl_h>(sample, field_of(h[0], h[1], h[2]), 1.0, 1.0, z));
            nodes.push_back(polarised::of<maranville_h>(sample, field_of(h[0], h[1], h[2]), 1.0, 1.0, z));
            zeeman.insert(zeeman.end(), {z, z});
        }
    }
};

// The reflectivity of the spin state s along the field of a collinear sample: the Névot-Croce
// value of its scalar problem, whose top medium has the Zeeman SLD s · 2.31605e-4 |H| in Zeeman mode.
double collinear_reflectivity(double q, int s, const std::vector<collinear_slab>& films, slab substrate,
                              double zeeman_sld) {
    return std::norm(nevot_croce_amplitude(q / 2.0, s * zeeman_sld, spin_slabs(films, s), substrate));
}

TEST_F(pnr_test, rough_collinear_samples_split_into_their_two_scalar_problems_in_every_mode) {
    // Rough Fe on Si gave R−− = 5.640e-4 for 5.600e-4 at Q = 0.04 (the top interface took the other
    // spin's wave number), and rough Ni on Si R = 1.000516 at Q = 1e-5 in Zeeman mode (the factors
    // of the two spin states split by the Zeeman term were averaged).
    ASSERT_NEAR(1.67492749804e-27 * 0.96623651e-26 / (2.0 * M_PI * 1.054571817e-34 * 1.054571817e-34) * 1e-18,
                zeeman_sld_per_field, 1e-9);
    struct row {
        std::vector<collinear_slab> films;
        slab substrate;
        double theta, phi;
        direction_t field;
        std::vector<double> qs;
    };
    const row rows[] = {
        {{{fe_sld, fe_magnetic_sld, 200.0, 5.0}},
         {si_sld, 0.0, 5.0},
         0.0,
         0.0,
         {0.0, 0.0, 1e-3},
         {0.04, 0.012, 0.02, 0.08}},
        {{{9.4e-6, 0.0, 100.0, 3.0}}, {si_sld, 0.0, 3.0}, 0.0, 0.0, {0.0, 0.0, 1e-3}, {1e-5, 0.01, 0.03}},
        {{{c(fe_sld, -1e-9), fe_magnetic_sld, 80.0, 4.0}, {ti_sld, 0.0, 40.0, 3.0}, {fe_sld, -3e-6, 60.0, 5.0}},
         {si_sld, 0.0, 2.0},
         0.0,
         90.0,
         {0.04, 0.0, 0.0},
         {0.008, 0.015, 0.03, 0.07}},
        {{{ni_sld, 0.0, 150.0, 4.0}}, {si_sld, 0.0, 4.0}, 0.0, 0.0, {0.05, 0.0, 0.0}, {0.005, 0.02, 0.05}},
    };
    for (const row& r : rows) {
        calculators modes(collinear_sample(r.films, r.substrate, r.theta, r.phi), r.field);
        const double zeeman_sld = zeeman_sld_per_field * std::hypot(r.field[0], r.field[1], r.field[2]);
        for (std::size_t m = 0; m < modes.nodes.size(); ++m)
            for (double q : r.qs) {
                double sum = 0.0;
                for (int s : {1, -1}) {
                    const double expected =
                        collinear_reflectivity(q, s, r.films, r.substrate, modes.zeeman[m] ? zeeman_sld : 0.0);
                    const double value = modes.nodes[m].at(q, s, s);
                    const std::string where =
                        "mode " + std::to_string(m) + " s " + std::to_string(s) + " Q " + std::to_string(q);
                    expect_close(value, expected, 1e-10, 1e-16, where);
                    EXPECT_LE(value, 1.0 + 1e-10) << where;
                    sum += expected;
                }
                // Unpolarised in, each outgoing state weighed 1/2.
                expect_close(modes.nodes[m].at(q, 0.0, 0.0), sum / 4.0, 1e-10, 1e-16, "P = 0, Q " + std::to_string(q));
            }
    }
}

TEST_F(pnr_test, the_reflectivity_is_continuous_where_a_wave_turns_evanescent) {
    // An exactly evanescent wave number entered the roughness factors by its modulus: R jumped from
    // 0.91347 to 0.92080 between Im SLD 0 and −1e-14 at Q = 0.017, and from 0.85649 to 0.85224
    // between magnetic SLD 0 and 1e-14 at Q = 0.013. Over both sweeps, in all four modes, R follows
    // the continuous Névot-Croce value to 1e-9 and takes no step at 0.
    const std::vector<double> sweep{0.0, 1e-20, 1e-16, 1e-14, 1e-12, 1e-11, 1e-10};
    struct row {
        const char* what;
        double q;
        std::function<std::vector<collinear_slab>(double)> films;
    };
    const row rows[] = {
        {"Im SLD", 0.017,
         [](double x) {
             return std::vector<collinear_slab>{{c(fe_sld, -x), fe_magnetic_sld, 200.0, 5.0}};
         }},
        {"magnetic SLD", 0.013,
         [](double x) {
             return std::vector<collinear_slab>{{fe_sld, x, 200.0, 5.0}};
         }},
        {"Im SLD of a buried film", 0.019,
         [](double x) {
             return std::vector<collinear_slab>{{ti_sld, 0.0, 50.0, 3.0}, {c(ni_sld, -x), 2e-6, 120.0, 4.0}};
         }},
        {"magnetic SLD of a buried film", 0.016,
         [](double x) {
             return std::vector<collinear_slab>{{ti_sld, 0.0, 50.0, 3.0}, {ni_sld, x, 120.0, 4.0}};
         }},
    };
    const slab substrate{si_sld, 0.0, 5.0};
    const direction_t field{0.0, 0.0, 1e-3};
    for (const row& r : rows)
        for (int s : {1, -1}) {
            std::vector<std::vector<double>> values;
            for (double x : sweep) {
                calculators modes(collinear_sample(r.films(x), substrate, 0.0, 0.0), field);
                std::vector<double>& at_x = values.emplace_back();
                for (std::size_t m = 0; m < modes.nodes.size(); ++m) {
                    const double zeeman_sld = modes.zeeman[m] ? zeeman_sld_per_field * 1e-3 : 0.0;
                    at_x.push_back(modes.nodes[m].at(r.q, s, s));
                    expect_close(at_x.back(), collinear_reflectivity(r.q, s, r.films(x), substrate, zeeman_sld), 1e-9,
                                 0.0, std::string(r.what) + " " + std::to_string(x) + " mode " + std::to_string(m));
                }
            }
            for (std::size_t m = 0; m < values[0].size(); ++m)
                expect_close(values[1][m], values[0][m], 1e-12, 0.0, std::string(r.what) + " step at 0");
        }
}

TEST_F(pnr_test, zeeman_modes_give_the_limit_at_q_zero) {
    // The reference state's kz of the top medium, k² less its potential plus the same potential,
    // lost k² to rounding: NaN at Q = 0 and 1e-12 (2x2) or 0 where the limit is 1 (4x4), and R =
    // 1.226 and 1.317 at Q = 1e-9 with |H| = 1. Q = 0 is evaluated at the floor 2.220446049250313e-15.
    struct row {
        slab top;
        std::vector<collinear_slab> films;
        double field;
    };
    const slab substrate{si_sld, 0.0, 3.0};
    const row rows[] = {
        {{0.0, 0.0}, {{9.4e-6, 0.0, 100.0, 3.0}}, 1e-3},
        {{0.0, 0.0}, {{9.4e-6, 0.0, 100.0, 3.0}}, 1.0},
        {{3e-6, 0.0}, {{fe_sld, fe_magnetic_sld, 150.0, 4.0}}, 0.2},
    };
    for (const row& r : rows) {
        std::vector<layer_t> layers;
        for (const collinear_slab& l : r.films)
            layers.push_back(magnetic_layer(l.sld, l.magnetic, l.thickness, 0.0, 0.0, 0.0, l.sigma));
        calculators modes(make_sample(slab_layer(r.top), {make_stack(1, layers)}, slab_layer(substrate)),
                          {0.0, 0.0, r.field});
        for (std::size_t m = 0; m < modes.nodes.size(); ++m)
            for (int s : {1, -1}) {
                const double top = r.top.sld.real() + (modes.zeeman[m] ? s * zeeman_sld_per_field * r.field : 0.0);
                for (double q : {0.0, 1e-12, 1e-9, 1e-6}) {
                    const double k = std::max(q, 2.220446049250313e-15) / 2.0;
                    const double expected = std::norm(nevot_croce_amplitude(k, top, spin_slabs(r.films, s), substrate));
                    expect_close(modes.nodes[m].at(q, s, s), expected, 1e-9, 0.0,
                                 "mode " + std::to_string(m) + " s " + std::to_string(s) + " Q " + std::to_string(q));
                }
            }
    }
}

TEST_F(pnr_test, the_4x4_method_stays_finite_through_thousands_of_periods) {
    // Its product of interface matrices grew with every evanescent layer: NaN at Q = 0.005, 0.01 and
    // 0.02 for 500 × [Fe 70 Å / Ti 30 Å], where the 2x2 recursion is finite. Now, through 500 and
    // 5000 periods, both spin states follow their Névot-Croce values and the 2x2 method to 1e-8,
    // inside R in [0, 1], below the critical edges as above them.
    const std::vector<collinear_slab> bilayer{{fe_sld, fe_magnetic_sld, 70.0, 3.0}, {ti_sld, 0.0, 30.0, 3.0}};
    const slab substrate{si_sld, 0.0, 3.0};
    std::vector<double> qs{0.005, 0.01, 0.02};
    for (int i = 0; i < 50; ++i) qs.push_back(0.002 + 0.148 * i / 49.0);
    for (int periods : {500, 5000}) {
        const multilayer_t sample = collinear_sample(bilayer, substrate, 0.0, 0.0, periods);
        auto four = polarised::of<maranville_h>(sample, field_of(0.0, 0.0, 1.0), 1.0, 1.0, false);
        auto density = polarised::of<specrefl_h>(sample, field_of(0.0, 0.0, 1.0), 1.0, 1.0, false);
        for (int s : {1, -1}) {
            const std::vector<slab> films = repeated(spin_slabs(bilayer, s), periods);
            for (double q : qs) {
                const std::string where =
                    std::to_string(periods) + " periods s " + std::to_string(s) + " Q " + std::to_string(q);
                const double value = four.at(q, s, s);
                ASSERT_TRUE(std::isfinite(value)) << where;
                EXPECT_GE(value, 0.0) << where;
                EXPECT_LE(value, 1.0 + 1e-10) << where;
                expect_close(value, std::norm(nevot_croce_amplitude(q / 2.0, 0.0, films, substrate)), 1e-8, 0.0, where);
                expect_close(value, density.at(q, s, s), 1e-8, 0.0, where);
            }
        }
    }
}

TEST_F(pnr_test, the_4x4_method_stays_exact_through_a_thick_canted_stack) {
    // 1000 sharp periods magnetized 60° off the field flip spins. Below the critical edges the 4x4
    // method follows the 2x2 recursion; above them every wave propagates, and both follow the
    // spin-space characteristic matrix.
    const int periods = 1000;
    std::vector<magnetic_slab> slabs;
    for (int i = 0; i < periods; ++i) {
        slabs.push_back({fe_sld, fe_magnetic_sld, direction_of(0.0, 60.0), 70.0});
        slabs.push_back({ti_sld, 0.0, direction_t{}, 30.0});
    }
    const multilayer_t sample = make_sample(
        slab_layer(vacuum),
        {make_stack(periods, {magnetic_layer(fe_sld, fe_magnetic_sld, 70.0, 0.0, 60.0), slab_layer({ti_sld, 30.0})})},
        slab_layer({si_sld, 0.0}));
    auto four = polarised::of<maranville_h>(sample, field_of(0.0, 0.0, 1.0), 1.0, 1.0, false);
    auto density = polarised::of<specrefl_h>(sample, field_of(0.0, 0.0, 1.0), 1.0, 1.0, false);
    const direction_t along_z{0.0, 0.0, 1.0};
    for (double q : {0.004, 0.008, 0.012, 0.02, 0.03, 0.0628, 0.09}) {
        const bool propagating = q > 0.026;
        for (double p1 : {1.0, -1.0})
            for (double p2 : {1.0, -1.0}) {
                const std::string where =
                    "Q " + std::to_string(q) + " P1 " + std::to_string(p1) + " P2 " + std::to_string(p2);
                const double value = four.at(q, p1, p2);
                expect_close(value, density.at(q, p1, p2), 1e-8, 1e-14, where);
                if (propagating)
                    expect_close(value, channel(spin_abeles_t(q / 2.0, slabs, si_sld).r, along_z, p2, p1), 1e-8, 1e-14,
                                 where);
            }
    }
}

direction_t unit_vector(const direction_t& v) {
    const double norm = std::hypot(v[0], v[1], v[2]);
    return {v[0] / norm, v[1] / norm, v[2] / norm};
}

// cos t · a + sin t · b.
direction_t turned(const direction_t& a, const direction_t& b, double t) {
    return {std::cos(t) * a[0] + std::sin(t) * b[0], std::cos(t) * a[1] + std::sin(t) * b[1],
            std::cos(t) * a[2] + std::sin(t) * b[2]};
}

// The first axis of the frame that the 4x4 method builds around the field direction h: x, or y
// when h lies within 26° of x, less its part along h.
direction_t first_frame_axis(const direction_t& h) {
    const direction_t r = std::abs(h[0]) > 0.9 ? direction_t{0.0, 1.0, 0.0} : direction_t{1.0, 0.0, 0.0};
    const double along = r[0] * h[0] + r[1] * h[1] + r[2] * h[2];
    return unit_vector({r[0] - along * h[0], r[1] - along * h[1], r[2] - along * h[2]});
}

// A film of SLD `sld` and magnetic SLD `magnetic` magnetized along the unit vector m, and the
// same as the reference sees it.
struct directed_film {
    double sld, magnetic, thickness;
    double theta, phi;  // of m, degrees

    directed_film(double sld_, double magnetic_, double thickness_, const direction_t& m)
        : sld(sld_),
          magnetic(magnetic_),
          thickness(thickness_),
          theta(std::asin(m[1]) * 180.0 / M_PI),
          phi(std::atan2(m[0], m[2]) * 180.0 / M_PI) {}

    // In units of `unit` Å: SLDs times unit², the thickness over unit.
    layer_t layer(double unit) const {
        return magnetic_layer(sld * unit * unit, magnetic * unit * unit, thickness / unit, theta, phi);
    }
    magnetic_slab reference() const { return {sld, magnetic, direction_of(theta, phi), thickness}; }
};

TEST_F(pnr_test, the_4x4_method_agrees_with_the_2x2_for_every_magnetisation_direction_in_any_length_unit) {
    // Two 200 Å films without absorption on a backing of SLD 4 (SLDs in 1e-6 Å⁻²): SLD 4 magnetized
    // at thetaM from the frame axis e1 towards Ĥ, then SLD 2 magnetized along Ĥ, magnetic SLD 1 in
    // both. With M along −e1 (thetaM = 180, or 1e-9° off it) the 4x4 method took a spin rotation
    // of 0/0 for a divergent one: R+− was 40 times the 2x2 value at Q = 0.014 with H along y, and
    // the flux reflected below the edge 4.4. In units of 1e5 Å it took the ratio of rounding
    // residues instead, along −e1 and along +e1, where a channel moved by up to 3.1 from its
    // value in Å. In both modes and both units every channel follows the 2x2 method (and, without the
    // Zeeman term, the spin-space characteristic matrix), the two units agree, and below the
    // backing's edge each incident state is reflected whole.
    const struct {
        const char* what;
        direction_t h;
    } fields[] = {{"H along y", {0.0, 1.0, 0.0}},
                  {"H along z", {0.0, 0.0, 1.0}},
                  {"H tilted in the y-z plane", {0.0, 0.6, 0.8}},
                  {"H tilted near x", unit_vector({0.95, 0.25, -0.2})}};
    const double angles[] = {0.0, 90.0, 180.0, 270.0, 180.0 - 1e-9, 180.0 + 1e-9, 45.0};
    const double sld = 1e-6, backing = 4.0 * sld, field = 1e-3;
    std::vector<double> qs = q_grid(0.001, 0.1, 100);
    qs.push_back(0.014);
    for (const auto& f : fields)
        for (double theta_m : angles) {
            const directed_film films[] = {
                {4.0 * sld, sld, 200.0, turned(first_frame_axis(f.h), f.h, theta_m * M_PI / 180.0)},
                {2.0 * sld, sld, 200.0, f.h}};
            const std::string row = std::string(f.what) + ", thetaM " + ulvane::core::shortest_text(theta_m);
            for (bool zeeman : {false, true}) {
                // The backing's critical edge for the incident state of the higher energy in the top
                // medium: the Zeeman term lowers it.
                const double edge = 4.0 * std::sqrt(M_PI * (backing - (zeeman ? zeeman_sld_per_field * field : 0.0)));
                std::vector<double> in_angstrom;
                // Lengths in units of `unit` Å: SLDs and the field (whose Zeeman term is an SLD) times
                // unit², thicknesses over unit, Q times unit.
                for (double unit : {1.0, 1e5}) {
                    const multilayer_t sample =
                        make_sample(slab_layer(vacuum), {make_stack(1, {films[0].layer(unit), films[1].layer(unit)})},
                                    slab_layer({backing * unit * unit, 0.0}));
                    const double hm = field * unit * unit;
                    const vector_t h = field_of(f.h[0] * hm, f.h[1] * hm, f.h[2] * hm);
                    auto four = polarised::of<maranville_h>(sample, h, 1.0, 1.0, zeeman);
                    auto two = polarised::of<specrefl_h>(sample, h, 1.0, 1.0, zeeman);
                    std::size_t n = 0;
                    for (double q : qs) {
                        const spin_abeles_t expected(q / 2.0, {films[0].reference(), films[1].reference()}, backing);
                        for (double p1 : {1.0, -1.0}) {
                            const std::string where = row + (zeeman ? ", Zeeman" : "") + ", unit " +
                                                      std::to_string(unit) + ", Q " + std::to_string(q) + ", P1 " +
                                                      std::to_string(p1);
                            double flux = 0.0;
                            for (double p2 : {1.0, -1.0}) {
                                const std::string channel_where = where + ", P2 " + std::to_string(p2);
                                const double value = four.at(q * unit, p1, p2);
                                flux += value;
                                expect_close(value, two.at(q * unit, p1, p2), 1e-9, 1e-14, channel_where);
                                if (!zeeman)
                                    expect_close(value, channel(expected.r, f.h, p2, p1), 1e-9, 1e-14, channel_where);
                                if (unit == 1.0)
                                    in_angstrom.push_back(value);
                                else
                                    expect_close(value, in_angstrom[n++], 1e-11, 1e-16, channel_where + " against Å");
                            }
                            if (q < edge) {
                                EXPECT_NEAR(flux, 1.0, 1e-12) << where;
                            }
                        }
                    }
                }
            }
        }
}

TEST_F(pnr_test, an_unpolarised_beam_averages_the_incident_states_without_nan) {
    const fe_on_si fe;
    auto density = polarised::of<specrefl_h>(fe.sample(), field_of(0.5, 0.0, 0.0), 0.0, 1.0, false);
    auto zeeman = polarised::of<specrefl_h>(fe.sample(), field_of(0.5, 0.0, 0.0), 0.0, 1.0, true);
    for (double value : {0.008, 0.02, 0.06}) {
        const spin_abeles_t expected = fe.reference(value / 2.0);
        const double average = (channel(expected.r, along_x, 1.0, 1.0) + channel(expected.r, along_x, 1.0, -1.0)) / 2.0;
        const double unpolarised = density.at(value);
        ASSERT_FALSE(std::isnan(unpolarised));
        expect_close(unpolarised, average, 1e-9, 1e-15, std::to_string(value));
        // Zeeman mode weighs the two channels (1 ± P1)/2.
        expect_close(zeeman.at(value, 0.0, 1.0), (zeeman.at(value, 1.0, 1.0) + zeeman.at(value, -1.0, 1.0)) / 2.0,
                     1e-14, 0.0, std::to_string(value));
    }
}

TEST_F(pnr_test, a_zero_field_is_refused_and_the_smallest_accepted_field_evaluates) {
    const fe_on_si fe;
    // 2^-26 squared is exactly 2.220446049250313e-16.
    const double smallest = std::ldexp(1.0, -26);
    ASSERT_EQ(smallest * smallest, 2.220446049250313e-16);
    struct row {
        const char* message;
        polarised (*make)(const multilayer_t&, vector_t);
    };
    const row rows[] = {
        {"pnr_specrefl: external magnetic field must be non-zero",
         [](const multilayer_t& s, vector_t h) { return polarised::of<specrefl_h>(s, std::move(h), 1.0, 1.0, false); }},
        {"pnr_specrefl: external magnetic field must be non-zero",
         [](const multilayer_t& s, vector_t h) { return polarised::of<specrefl_h>(s, std::move(h), 1.0, 1.0, true); }},
        {"pnr_maranville: external magnetic field must be non-zero",
         [](const multilayer_t& s, vector_t h) {
             return polarised::of<maranville_h>(s, std::move(h), 1.0, 1.0, false);
         }},
    };
    for (const row& r : rows) {
        for (double x : {0.0, std::nextafter(smallest, 0.0)}) {
            polarised p = r.make(fe.sample(), field_of(x, 0.0, 0.0));
            try {
                p.at(0.02);
                ADD_FAILURE() << r.message << " not raised for " << x;
            } catch (const ulvane::ulvane_exc& error) {
                EXPECT_STREQ(error.what(), r.message);
            }
        }
        polarised accepted = r.make(fe.sample(), field_of(0.0, smallest, 0.0));
        EXPECT_TRUE(std::isfinite(accepted.at(0.02))) << r.message;
    }
}

TEST_F(pnr_test, a_negative_thickness_is_refused_at_the_next_evaluation) {
    const parameter_t thickness = free_parameter(200.0, "d");
    layer_t iron = make_layer(amorphous(free_parameter(fe_sld, "re"), free_parameter(0.0, "im"),
                                        free_parameter(fe_magnetic_sld, "magnetic"), true),
                              thickness, free_parameter(5.0, "sigma"));
    iron.set_name("Fe");
    const multilayer_t sample =
        make_sample(slab_layer(vacuum), {make_stack(1, {iron})}, slab_layer({si_sld, 0.0, 5.0}));
    std::vector<polarised> nodes;
    for (bool zeeman : {false, true}) {
        nodes.push_back(polarised::of<specrefl_h>(sample, field_of(0.0, 0.0, 1e-3), 1.0, 1.0, zeeman));
        nodes.push_back(polarised::of<maranville_h>(sample, field_of(0.0, 0.0, 1e-3), 1.0, 1.0, zeeman));
    }
    set(thickness, -200.0);
    for (polarised& p : nodes)
        EXPECT_EQ(error_of([&] { p.at(0.02); }),
                  "layer 1 of the sample ('Fe'; the top medium is 0) has a negative thickness: -200.000000");
    set(thickness, 200.0);
    for (polarised& p : nodes) EXPECT_TRUE(std::isfinite(p.at(0.02)));
}

TEST_F(pnr_test, a_sample_over_the_record_limit_is_refused_until_the_count_comes_down) {
    setting_t count = repetitions(2);
    const multilayer_t sample =
        make_sample(slab_layer(vacuum),
                    {layerstack_t(std::make_unique<layerstack_h>(
                        count, std::vector{make_layer(amorphous(free_parameter(fe_sld, "re"), free_parameter(0.0, "im"),
                                                                free_parameter(fe_magnetic_sld, "magnetic"), true),
                                                      free_parameter(200.0, "d"), free_parameter(5.0, "sigma"))}))},
                    slab_layer({si_sld, 0.0, 5.0}));
    std::vector<polarised> nodes;
    for (bool zeeman : {false, true}) {
        nodes.push_back(polarised::of<specrefl_h>(sample, field_of(0.0, 0.0, 1e-3), 1.0, 1.0, zeeman));
        nodes.push_back(polarised::of<maranville_h>(sample, field_of(0.0, 0.0, 1e-3), 1.0, 1.0, zeeman));
    }
    std::vector<double> before;
    for (polarised& p : nodes) before.push_back(p.at(0.02));
    count.getp()->set_value(1 << 30, false);
    for (polarised& p : nodes)
        EXPECT_EQ(error_of([&] { p.at(0.02); }),
                  "stack 0 of the sample repeated 1073741824 times takes it past the limit of 100000 layer records (1 "
                  "record a repetition)");
    count.getp()->set_value(2, false);
    std::vector<double> after;
    for (polarised& p : nodes) after.push_back(p.at(0.02));
    EXPECT_EQ(after, before);
}

TEST_F(pnr_test, the_sign_of_q_does_not_matter_and_a_bare_substrate_has_one_interface) {
    const multilayer_t bare = sample_of(vacuum, {}, {si_sld, 0.0});
    auto density = polarised::of<specrefl_h>(bare, field_of(0.0, 1.0, 0.0), 1.0, 1.0, false);
    auto four = polarised::of<maranville_h>(bare, field_of(0.0, 1.0, 0.0), 1.0, 1.0, false);
    for (double value : {0.004, 0.02, 0.1}) {
        const double k = value / 2.0;
        const c ks = normal_wave_number(k, si_sld, 0.0);
        const double fresnel = std::norm((k - ks) / (k + ks));
        expect_close(density.at(-value), fresnel, 1e-12, 0.0, std::to_string(value));
        expect_close(four.at(-value), fresnel, 1e-12, 0.0, std::to_string(value));
    }
}

TEST_F(pnr_test, clones_and_loads_evaluate_alike) {
    const fe_on_si fe;
    for (bool zeeman : {false, true}) {
        std::vector<polarised> nodes;
        nodes.push_back(polarised::of<specrefl_h>(fe.sample(), field_of(0.02, 0.0, 0.01), 0.6, -0.3, zeeman));
        nodes.push_back(polarised::of<maranville_h>(fe.sample(), field_of(0.02, 0.0, 0.01), 0.6, -0.3, zeeman));
        for (polarised& p : nodes) {
            const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, p.node); });
            real_t loaded;
            archive_bytes::read(bytes, [&](auto& ar) { sz::load_functor_t(ar, loaded); });
            EXPECT_TRUE(archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, loaded); }) == bytes);
            real_t copy(ulvane::core::deep_copy, p.node);
            std::vector<variable_t> variables = loaded.get_variables();
            ASSERT_EQ(variables.size(), 1u);
            for (double value : {0.007, 0.03}) {
                const double expected = p.at(value);
                variables[0].set_value(value);
                EXPECT_EQ(loaded.getp()->evaluate(), expected);
                EXPECT_EQ(copy.getp()->evaluate(), expected);
            }
        }
    }
}

TEST_F(pnr_test, the_record_follows_the_versioned_reflectivity_base_with_the_field_group) {
    const fe_on_si fe;
    polarised p = polarised::of<specrefl_h>(fe.sample(), field_of(1.0, 0.0, 0.0), 1.0, 1.0, false);
    const real_t parratt(std::make_unique<parratt_h>(test_functors::probe(p.q), fe.sample(), neutrons()));
    const auto after_name = [](const real_t& node, const std::string& name) {
        const std::string bytes = archive_bytes::write([&](auto& ar) { sz::save_functor_t(ar, node); });
        const std::string named = archive_bytes::as_string(archive_bytes::text(name));
        return bytes.substr(bytes.find(named) + named.size());
    };
    const std::string scalar = after_name(parratt, "specrefl_parratt_handler");
    const std::string polarised_record = after_name(p.node, "pnr_specrefl_handler");
    const std::string version = archive_bytes::as_string(archive_bytes::u32(0));
    // Its own class version and the base's, then the scalar calculators' common record.
    EXPECT_EQ(polarised_record.substr(0, 8), version + version);
    EXPECT_TRUE(polarised_record.substr(8, scalar.size() - 4) == scalar.substr(4));
}

TEST_F(pnr_test, parallel_evaluation_equals_serial) {
    const multilayer_t sample = make_sample(
        slab_layer(vacuum),
        {make_stack(
            3, {magnetic_layer(fe_sld, fe_magnetic_sld, 60.0, 10.0, 60.0, 0.0, 4.0), slab_layer({ti_sld, 30.0, 2.0})})},
        slab_layer({si_sld, 0.0, 3.0}));
    std::vector<double> qs;
    for (int i = 0; i < 600; ++i) qs.push_back(-0.004 + 0.2 * i / 599.0);
    for (bool zeeman : {false, true}) {
        std::vector<polarised> nodes;
        nodes.push_back(polarised::of<specrefl_h>(sample, field_of(0.01, 0.02, 0.0), 0.8, -0.6, zeeman));
        nodes.push_back(polarised::of<maranville_h>(sample, field_of(0.01, 0.02, 0.0), 0.8, -0.6, zeeman));
        for (polarised& p : nodes) {
            using ulvane::core::array_t;
            p.node.getp()->set_num_threads(1);
            array_t<double> serial(qs.size());
            p.node.getp()->evaluate_array(array_t<double>::make_from_vector(qs), serial, false);
            p.node.getp()->set_num_threads(4);
            array_t<double> parallel(qs.size());
            p.node.getp()->evaluate_array(array_t<double>::make_from_vector(qs), parallel, false);
            for (std::size_t i = 0; i < qs.size(); ++i) {
                ASSERT_EQ(parallel[i], serial[i]) << i;
                ASSERT_TRUE(std::isfinite(serial[i])) << i;
            }
        }
    }
}

}  // namespace
