// The calculators where the normal wave number of a layer passes through 0, at the critical edge
// of every layer of a few samples: Q a few units in the last place from the edge, the Q whose k²
// equals the layer's potential step exactly where there is one, Q at relative distances 1.3·2^-e
// and 5 % to 35 % from it and on a grid of 10^-7 within 4·10^-6 of it, and Q far from every edge;
// among the samples two where |Xφ| passes 1, by gain and by a Névot-Croce factor above 1; and
// each edge of four rough samples with Q 10^-15 to 10^-12 relative beside it. The block
// path keeps its contract with the point path there, and the point path meets Parratt's recursion
// in 113-bit arithmetic (the rough matrix calculator its own steps) and, for one interface,
// Fresnel's closed form in long double: within the contract plus what a rounding of Q moves the
// reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <boost/multiprecision/cpp_complex.hpp>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scattering/reflectivity/specular_calculators.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"

namespace {

using namespace reflectometry;
namespace rf = ulvane::scattering::reflectivity;
using ulvane::core::array_t;
using quad = boost::multiprecision::cpp_bin_float_quad;
using quad_complex = boost::multiprecision::cpp_complex_quad;

class critical_edge_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        register_sample_test_classes();
        rf::register_reflectivity_classes();
    }
};

constexpr double cu_sld = 6.55e-6, fe_sld = 8.02e-6;
const slab vacuum{0.0, 0.0};

struct edge_sample {
    const char* name;
    slab top;
    std::vector<slab> period;
    slab substrate;
    int repetitions;
    // How many times the contract the block may part from the point path: more than once where
    // gain or a Névot-Croce factor above 1 makes the value more sensitive to the roundings in
    // which the paths differ (the vector functions' up to 8 ulp) than the count of records says.
    double sensitivity = 1.0;
    // Whether the matrix calculator's second-order correction stays below the amplitude it corrects.
    bool corrected_within_reach = true;

    multilayer_t sample() const { return sample_of(top, period, substrate, repetitions); }
    // The top medium, the layers, the substrate: one per record.
    std::vector<slab> media() const {
        std::vector<slab> all{top};
        const std::vector<slab> layers = repeated(period, repetitions);
        all.insert(all.end(), layers.begin(), layers.end());
        all.push_back(substrate);
        return all;
    }
    bool sharp() const {
        const std::vector<slab> all = media();
        return std::all_of(all.begin(), all.end(), [](const slab& s) { return s.sigma == 0.0; });
    }
};

const std::vector<edge_sample>& samples() {
    static const std::vector<edge_sample> rows = {
        {"nickel on silicon", vacuum, {{ni_sld, 300.0}}, {si_sld, 0.0}, 1},
        {"a multilayer of five SLDs",
         vacuum,
         {{ni_sld, 60.0}, {cu_sld, 40.0}, {ti_sld, 30.0}, {fe_sld, 50.0}},
         {si_sld, 0.0},
         3},
        {"a rough multilayer", vacuum, {{ni_sld, 70.0, 5.0}, {ti_sld, 30.0, 4.0}}, {si_sld, 0.0, 3.0}, 5},
        {"absorbing layers",
         vacuum,
         {{c(2e-5, -2e-6), 200.0, 2.0}, {ni_sld, 100.0}, {c(cu_sld, -1e-7), 50.0, 3.0}},
         {c(1e-5, -5e-7), 0.0, 3.0},
         2},
        {"a dense top medium", {si_sld, 0.0}, {{ni_sld, 150.0}, {fe_sld, 80.0}}, {cu_sld, 0.0}, 2},
        // |Y| > 1 beside an edge: 2000 Å of gain (Im SLD > 0) over a substrate that reflects
        // totally below Q = 0.0317, so that |Y| = |φ| reaches 20 at nickel's edge and beyond 10^6
        // below the gain layer's own.
        {"a gain layer", vacuum, {{ni_sld, 300.0}, {c(4e-6, 1e-6), 2000.0}}, {2e-5, 0.0}, 1, 2.0},
        // Below the edges of two absorbing layers, their kz nearly imaginary, the Névot-Croce
        // factor of σ = 200 Å between them is exp(2 β1 β2 σ²) > 1 and |r| passes 1 there; the
        // matrix calculator's correction outgrows its amplitude by 10^5.
        {"two edges under a wide roughness",
         vacuum,
         {{c(6e-6, -1e-7), 30.0, 3.0}, {c(8e-6, -2e-7), 40.0, 200.0}},
         {si_sld, 0.0},
         1,
         2.0,
         false},
    };
    return rows;
}

// The potential 4π·SLD of a medium, as the records form it.
c potential(const slab& s) { return four_pi * s.sld; }

// The Q of the critical edge of each medium below the top one whose potential is above the top
// medium's: where k² − Re V + Re V_top is 0.
std::vector<double> edges(const edge_sample& row) {
    std::vector<double> qs;
    const std::vector<slab> all = row.media();
    const double top = potential(row.top).real();
    for (std::size_t j = 1; j < all.size(); ++j) {
        const double step = potential(all[j]).real() - top;
        if (step > 0.0 && std::find(qs.begin(), qs.end(), 2.0 * std::sqrt(step)) == qs.end())
            qs.push_back(2.0 * std::sqrt(step));
    }
    return qs;
}

// Q from 0.001 to 0.4 at steps of 2^(1/8), those more than 40 % from every edge, where the plain
// recursions run.
std::vector<double> far_q_values(const edge_sample& row) {
    const std::vector<double> near = edges(row);
    std::vector<double> qs;
    for (double q = 0.001; q < 0.4; q *= std::exp2(0.125))
        if (std::all_of(near.begin(), near.end(), [q](double edge) { return std::abs(q - edge) > 0.4 * edge; }))
            qs.push_back(q);
    return qs;
}

// Around each edge: its neighbours up to 4 units in the last place, the one whose k² − V + V_top
// rounds to 0 exactly (the medium without absorption relative to the top), Q (1 ± 1.3·2^-e) for
// e = 2 to 52, Q (1 ± f) for f = 0.05 to 0.35 and a grid of 10^-7 over ±4·10^-6; then
// far_q_values.
std::vector<double> q_values(const edge_sample& row) {
    std::vector<double> qs = far_q_values(row);
    const std::vector<slab> all = row.media();
    const c top = potential(row.top);
    for (double edge : edges(row)) {
        double below = edge, above = edge;
        qs.push_back(edge);
        for (int i = 0; i < 4; ++i) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1.0);
            qs.push_back(below);
            qs.push_back(above);
        }
        double q = edge;
        for (int i = 0; i < 64; ++i, q = std::nextafter(q, 0.0))
            for (std::size_t j = 1; j < all.size(); ++j) {
                const c v = potential(all[j]);
                const double k = q / 2.0;
                if ((k * k - v.real()) + top.real() == 0.0 && (0.0 - v.imag()) + top.imag() == 0.0) qs.push_back(q);
            }
        for (int e = 2; e <= 52; e += 2)
            for (double sign : {-1.0, 1.0}) qs.push_back(edge * (1.0 + sign * 1.3 * std::ldexp(1.0, -e)));
        for (double f = 0.05; f < 0.36; f += 0.05)
            for (double sign : {-1.0, 1.0}) qs.push_back(edge * (1.0 + sign * f));
        for (int i = -40; i <= 40; ++i) qs.push_back(edge + 1e-7 * i);
    }
    return qs;
}

template <class H>
real_t calculator(const variable_t& q, const multilayer_t& sample) {
    return real_t(std::make_unique<H>(test_functors::probe(q), sample, neutrons()));
}

// Parratt's recursion with the Névot-Croce factor of each interface, in 113-bit arithmetic, at the
// normal wave number k in the top medium, from the potentials the records form: |X|² at the top.
quad reference(const quad& k, const std::vector<slab>& media) {
    const quad_complex top(potential(media.front()).real(), potential(media.front()).imag());
    const auto wave_number = [&](std::size_t j) {
        if (j == 0) return quad_complex(k);
        const c v = potential(media[j]);
        return quad_complex(sqrt(quad_complex(k * k) - (quad_complex(v.real(), v.imag()) - top)));
    };
    const quad_complex two_i(0, 2);
    quad_complex x(0), below = wave_number(media.size() - 1);
    for (std::size_t j = media.size() - 1; j-- > 0;) {
        const quad_complex above = wave_number(j);
        const quad sigma2 = quad(media[j + 1].sigma) * quad(media[j + 1].sigma);
        const quad_complex r = (above - below) / (above + below) * exp(-2 * above * below * sigma2);
        const quad_complex phase = exp(two_i * below * quad(media[j + 1].thickness));
        x = (r + x * phase) / (1 + r * x * phase);
        below = above;
    }
    return norm(x);
}

// The matrix calculator's amplitude with its second-order roughness correction, S21 + Δ, by the
// steps as written (interface terms m and p with their Gaussian factors, L from them, the 4x4
// terms D, P, W1, W2 and G), in 113-bit arithmetic: |S21 + Δ|².
quad corrected_reference(const quad& k, const std::vector<slab>& media) {
    using m4 = std::array<std::array<quad_complex, 4>, 4>;
    const auto product = [](const m4& x, const m4& y) {
        m4 p{};
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t col = 0; col < 4; ++col)
                for (std::size_t q = 0; q < 4; ++q) p[r][col] += x[r][q] * y[q][col];
        return p;
    };
    const auto sandwich = [&](const m4& x, const m4& y) {
        m4 t{};
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t col = 0; col < 4; ++col) t[r][col] = x[col][r];
        return product(product(x, y), t);
    };
    const quad_complex top(potential(media.front()).real(), potential(media.front()).imag()), i(0, 1);
    const auto wave_number = [&](std::size_t j) {
        if (j == 0) return quad_complex(k);
        const c v = potential(media[j]);
        return quad_complex(sqrt(quad_complex(k * k) - (quad_complex(v.real(), v.imag()) - top)));
    };
    quad_complex s11(1), s12(0), s21(0), s22(1), delta(0);
    m4 g{};
    for (std::size_t j = 1; j < media.size(); ++j) {
        const quad_complex k1 = wave_number(j - 1), k2 = wave_number(j);
        const quad sigma2 = quad(media[j].sigma) * quad(media[j].sigma);
        const quad_complex m = (k1 - k2) / (2 * k1) * exp(-(k1 + k2) * (k1 + k2) * sigma2 / 2);
        const quad_complex p = (k1 + k2) / (2 * k1) * exp(-(k1 - k2) * (k1 - k2) * sigma2 / 2);
        const quad_complex e = exp(i * k2 * quad(media[j].thickness));
        const quad_complex l00 = e / p, l01 = -(e / p) * m * e, l10 = m / p, l11 = (p - m / p * m) * e;
        const std::array<quad_complex, 4> a{k1 - k2, k1 + k2, -(k1 + k2), -(k1 - k2)};
        const std::array<quad_complex, 4> b{(k1 + k2) / (2 * k1), (k1 - k2) / (2 * k1), (k1 - k2) / (2 * k1),
                                            (k1 + k2) / (2 * k1)};
        m4 d{};
        if (sigma2 > quad(2.220446049250313e-16))
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t col = 0; col < 4; ++col)
                    d[r][col] = b[r] * b[col] * exp(-(a[r] * a[r] + a[col] * a[col]) * sigma2 / 2) *
                                (exp(a[r] * a[col] * sigma2) - quad_complex(1));
        const quad_complex t = quad_complex(1) / p;
        m4 pm{};
        pm[0][0] = -t * l00;
        pm[1][0] = -t * l01;
        pm[1][1] = -t * e * e;
        pm[2][0] = -t * l10;
        pm[2][2] = t;
        pm[3][0] = e * t * t * m * m;
        pm[3][1] = -l10 * e;
        pm[3][2] = -l10 * e;
        pm[3][3] = e;
        const m4 z = sandwich(pm, d);
        const quad_complex x = quad_complex(1) / (quad_complex(1) - l10 * s12);
        m4 w1{}, w2{};
        w1[0][0] = x * s11;
        w1[0][2] = s11 * l00 * x * x * s12;
        w1[1][0] = l11 * x * s12;
        w1[1][1] = 1;
        w1[1][2] = l11 * l00 * x * x * s12 * s12;
        w1[1][3] = l00 * x * s12;
        w1[2][2] = s11 * s22 * x * x;
        w1[3][2] = l11 * s12 * s22 * x * x;
        w1[3][3] = x * s22;
        w2[0][0] = l00 * x;
        w2[0][1] = s11 * l10 * l00 * x * x;
        w2[1][1] = l11 * l00 * x * x;
        w2[2][0] = l10 * x * s22;
        w2[2][1] = s11 * l10 * l10 * s22 * x * x;
        w2[2][2] = 1;
        w2[2][3] = s11 * l10 * x;
        w2[3][1] = l11 * l10 * s22 * x * x;
        w2[3][3] = l11 * x;
        delta += s11 * l10 * l10 * l10 * s22 * x * x * x * g[1][1] + s11 * s12 * s22 * x * x * x * z[2][2] +
                 l10 * l10 * s22 * x * x * g[0][1] + l10 * x * g[0][3] + s11 * l10 * l10 * x * x * g[1][3];
        const m4 carried = sandwich(w1, z), old = sandwich(w2, g);
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t col = 0; col < 4; ++col) g[r][col] = carried[r][col] + old[r][col];
        const quad_complex den = quad_complex(1) - l10 * s12;
        const quad_complex n11 = l00 / den * s11, n12 = l00 / den * s12 * l11 + l01;
        const quad_complex n21 = s21 + s22 / den * l10 * s11, n22 = s22 / den * l11;
        s11 = n11;
        s12 = n12;
        s21 = n21;
        s22 = n22;
    }
    return norm(s21 + delta);
}

// What moves a reference f(k) when k moves by 2^-51 relative, either way: the value at Q is that of
// the rounded Q, and the edge of the substrate turns the rounding into a change of order √ε.
template <class T, class F>
double spread(const T& k, F f) {
    const T value = f(k), step = k * T(0x1p-51);
    return std::max(std::abs(static_cast<double>(f(k - step) - value)),
                    std::abs(static_cast<double>(f(k + step) - value)));
}

// |value − expected| beyond the contract plus the reference's spread, in units of the contract.
double excess(double value, double expected, double spread, std::size_t records) {
    const double allowed = 8 * 0x1p-52 * static_cast<double>(records - 1) * std::max(expected, std::sqrt(expected));
    const double beyond = std::abs(value - expected) - spread;
    return std::isnan(value) ? INFINITY : std::max(beyond, 0.0) / allowed;
}

struct worst_point {
    double excess = 0.0, q = 0.0, value = 0.0, expected = 0.0;

    void take(double e, double at, double v, double x) {
        if (!(e <= excess)) *this = {e, at, v, x};
    }
};

std::string text(const std::string& what, const edge_sample& row, const worst_point& w) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, ": %.3g times the contract at Q = %.17g (%.17g vs %.17g)", w.excess, w.q,
                  w.value, w.expected);
    return what + ", " + row.name + buffer;
}

struct evaluation {
    std::vector<double> block, point;
};

template <class H>
evaluation evaluated(const edge_sample& row, const std::vector<double>& qs) {
    variable_t q("Q");
    real_t f = calculator<H>(q, row.sample());
    array_t<double> out(qs.size());
    f.getp()->evaluate_array(array_t<double>::make_from_vector(qs), out, false);
    evaluation e;
    for (std::size_t i = 0; i < qs.size(); ++i) {
        e.block.push_back(out[i]);
        q.set_value(qs[i]);
        e.point.push_back(f.getp()->evaluate());
    }
    return e;
}

using contract_t = bool (*)(double, double, std::size_t);

template <class H>
void expect_blocks_keep_the_contract(const char* name, contract_t within_contract = within_block_contract) {
    for (const edge_sample& row : samples()) {
        const std::vector<double> qs = q_values(row);
        const evaluation e = evaluated<H>(row, qs);
        const std::size_t records = row.media().size();
        std::size_t failed = 0;
        worst_point worst;
        for (std::size_t i = 0; i < qs.size(); ++i) {
            if (within_contract(e.block[i], e.point[i], records) ||
                excess(e.block[i], e.point[i], 0.0, records) <= row.sensitivity)
                continue;
            ++failed;
            worst.take(excess(e.block[i], e.point[i], 0.0, records), qs[i], e.block[i], e.point[i]);
        }
        EXPECT_EQ(failed, 0u) << failed << " of " << qs.size() << " Q; " << text(name, row, worst);
    }
}

TEST_F(critical_edge_test, parratt_blocks_keep_their_contract) {
    expect_blocks_keep_the_contract<parratt_h>("Parratt");
}
TEST_F(critical_edge_test, kinematic_blocks_keep_their_contract) {
    expect_blocks_keep_the_contract<kinematic_h>("kinematic");
}
TEST_F(critical_edge_test, dynamic_blocks_keep_their_contract) {
    expect_blocks_keep_the_contract<dynamic_h>("dynamic");
}
TEST_F(critical_edge_test, matrix_blocks_keep_their_contract) {
    expect_blocks_keep_the_contract<matrix_lr_h>("matrix", within_matrix_contract);
}

using reference_t = quad (*)(const quad&, const std::vector<slab>&);
using q_values_t = std::vector<double> (*)(const edge_sample&);

std::vector<edge_sample> samples_where(bool (*keep)(const edge_sample&)) {
    std::vector<edge_sample> rows;
    std::copy_if(samples().begin(), samples().end(), std::back_inserter(rows), keep);
    return rows;
}

// Both paths against a reference at each row's Q, within the contract plus the reference's spread.
template <class H>
void expect_the_reference(const char* name, const std::vector<edge_sample>& rows, reference_t of = reference,
                          q_values_t q_values_of = q_values) {
    for (const edge_sample& row : rows) {
        const std::vector<double> qs = q_values_of(row);
        const evaluation e = evaluated<H>(row, qs);
        const std::vector<slab> media = row.media();
        const auto f = [&](const quad& k) { return of(k, media); };
        worst_point point, block;
        for (std::size_t i = 0; i < qs.size(); ++i) {
            const quad k = quad(std::max(std::abs(qs[i]), 2.220446049250313e-15)) / 2;
            const double expected = static_cast<double>(f(k)), moved = spread(k, f);
            point.take(excess(e.point[i], expected, moved, media.size()), qs[i], e.point[i], expected);
            block.take(excess(e.block[i], expected, moved, media.size()), qs[i], e.block[i], expected);
        }
        EXPECT_LE(point.excess, 1.0) << text(name, row, point) << ", point path";
        EXPECT_LE(block.excess, 1.0) << text(name, row, block) << ", block path";
    }
}

// Parratt's recursion for the Parratt calculator, for the dynamic one (its S21 is Parratt's X,
// specrefl_test) and for the matrix calculator of sharp samples, where it has no correction.
TEST_F(critical_edge_test, parratt_meets_the_high_precision_recursion) {
    expect_the_reference<parratt_h>("Parratt", samples());
}
TEST_F(critical_edge_test, dynamic_meets_the_high_precision_recursion) {
    expect_the_reference<dynamic_h>("dynamic", samples());
}
TEST_F(critical_edge_test, matrix_without_roughness_meets_the_high_precision_recursion) {
    expect_the_reference<matrix_lr_h>("matrix", samples_where([](const edge_sample& row) { return row.sharp(); }));
}
// The matrix calculator's own steps for the rough samples whose correction stays within reach.
TEST_F(critical_edge_test, rough_matrix_meets_its_steps_in_high_precision) {
    expect_the_reference<matrix_lr_h>("rough matrix", samples_where([](const edge_sample& row) {
                                          return !row.sharp() && row.corrected_within_reach;
                                      }),
                                      corrected_reference);
}

// Each edge and 10^-15 to 10^-12 relative beside it, where 1/kz of the medium above an interface
// is as large as double's reach allows.
std::vector<double> beside_the_edges(const edge_sample& row) {
    std::vector<double> qs;
    for (double edge : edges(row))
        for (double offset : {0.0, 1e-15, -1e-15, 1e-14, -1e-14, 1e-13, -1e-13, 1e-12, -1e-12})
            qs.push_back(edge * (1.0 + offset));
    return qs;
}

// Rough samples at the critical edge of every medium below the top one: a film, a multilayer, an
// absorbing layer, a dense top medium.
TEST_F(critical_edge_test, rough_matrix_meets_its_steps_at_every_edge) {
    const std::vector<edge_sample> rows = {
        {"a rough nickel film", vacuum, {{ni_sld, 300.0, 3.0}}, {si_sld, 0.0, 3.0}, 1},
        {"rough Ni/Ti x 5 on silicon", vacuum, {{ni_sld, 70.0, 5.0}, {ti_sld, 30.0, 4.0}}, {si_sld, 0.0, 3.0}, 5},
        {"absorbing copper over iron and nickel",
         vacuum,
         {{c(cu_sld, -2e-7), 100.0, 3.0}, {fe_sld, 80.0, 4.0}, {ni_sld, 60.0, 3.0}},
         {si_sld, 0.0, 3.0},
         1},
        {"a rough sample under silicon",
         {si_sld, 0.0},
         {{ni_sld, 150.0, 3.0}, {fe_sld, 80.0, 4.0}},
         {cu_sld, 0.0, 3.0},
         2},
    };
    expect_the_reference<matrix_lr_h>("rough matrix", rows, corrected_reference, beside_the_edges);
}

// One interface, sharp and rough: |(k − kz)/(k + kz)|² |exp(−2 k kz σ²)|² in long double with
// kz = sqrt(k² − 4π ΔSLD), at and around the substrate's edge.
TEST_F(critical_edge_test, a_bare_substrate_meets_fresnel_at_its_edge) {
    using long_complex = std::complex<long double>;
    for (const slab& substrate : {slab{ni_sld, 0.0}, slab{ni_sld, 0.0, 3.0}}) {
        const edge_sample row{"bare nickel", vacuum, {}, substrate, 1};
        const std::vector<double> qs = q_values(row);
        const c v = potential(substrate);
        const long double sigma2 = static_cast<long double>(substrate.sigma) * substrate.sigma;
        const auto fresnel = [&](long double k) {
            const long_complex kz = std::sqrt(long_complex(k * k) - long_complex(v.real(), v.imag()));
            return std::norm((k - kz) / (k + kz) * std::exp(-2.0L * k * kz * sigma2));
        };
        const std::function<evaluation(const edge_sample&, const std::vector<double>&)> calculators[] = {
            evaluated<parratt_h>, evaluated<dynamic_h>, evaluated<matrix_lr_h>};
        for (const auto& evaluate : calculators) {
            const evaluation e = evaluate(row, qs);
            worst_point worst;
            for (std::size_t i = 0; i < qs.size(); ++i) {
                const long double k = static_cast<long double>(qs[i]) / 2;
                const double expected = static_cast<double>(fresnel(k)), moved = spread(k, fresnel);
                worst.take(std::max(excess(e.point[i], expected, moved, 2), excess(e.block[i], expected, moved, 2)),
                           qs[i],
                           std::abs(e.point[i] - expected) > std::abs(e.block[i] - expected) ? e.point[i] : e.block[i],
                           expected);
            }
            EXPECT_LE(worst.excess, 1.0) << text("σ = " + std::to_string(substrate.sigma), row, worst);
        }
    }
}

}  // namespace
