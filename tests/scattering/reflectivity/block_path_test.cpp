// The calculators' block path (array evaluation) against their point path (evaluate), on a table
// of samples (rough, absorbing, evanescent, a dense top medium) and Q values with 0, tiny and large
// ones among them; parallel blocks against serial ones; the records a block leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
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

class block_path_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        register_sample_test_classes();
        rf::register_reflectivity_classes();
    }
};

struct sample_row {
    const char* name;
    slab top;
    std::vector<slab> slabs;
    slab substrate;
    int repetitions;

    multilayer_t sample() const { return sample_of(top, slabs, substrate, repetitions); }
    std::size_t records() const { return 2 + slabs.size() * static_cast<std::size_t>(repetitions); }
};

const slab vacuum{0.0, 0.0};

const std::vector<sample_row>& samples() {
    static const std::vector<sample_row> rows = {
        {"a bare rough substrate", vacuum, {}, {si_sld, 0.0, 4.0}, 1},
        {"a rough multilayer", vacuum, {{ni_sld, 70.0, 5.0}, {ti_sld, 30.0, 4.0}}, {si_sld, 0.0, 3.0}, 20},
        {"an absorbing film", vacuum, {{c(2.0e-5, -2.0e-6), 300.0, 2.0}}, {c(1.0e-5, -5.0e-7), 0.0, 3.0}, 1},
        {"a rough absorbing multilayer on an absorbing substrate",
         vacuum,
         {{c(2.0e-5, -2.0e-6), 50.0, 3.0}, {ti_sld, 30.0, 4.0}},
         {c(1.0e-5, -5.0e-7), 0.0, 3.0},
         10},
        {"roughness below the correction's threshold",
         vacuum,
         {{ni_sld, 70.0, 1e-8}, {ti_sld, 30.0, 0.0}},
         {si_sld, 0.0, 1e-8},
         5},
        {"thick nickel, evanescent below its edge",
         vacuum,
         {{ni_sld, 2000.0, 0.0}, {ti_sld, 40.0, 0.0}},
         {si_sld, 0.0, 0.0},
         3},
        {"a dense top medium", {6.35e-6, 0.0}, {{ti_sld, 80.0, 3.0}}, {si_sld, 0.0, 2.0}, 1},
        {"top medium and substrate alike", {si_sld, 0.0}, {}, {si_sld, 0.0, 0.0}, 1},
        {"100 sharp layers", vacuum, {{ni_sld, 70.0, 0.0}, {ti_sld, 30.0, 0.0}}, {si_sld, 0.0, 0.0}, 50},
    };
    return rows;
}

// Q = 0 and ±0, tiny, below and at the critical edges, large, negative and NaN, then a grid of
// 601 values, 614 in all, not a multiple of the block.
std::vector<double> q_values() {
    std::vector<double> q{0.0,  -0.0,  1e-300, -1e-300, 1e-15, 1e-10, 1e-6,
                          1e-3, -0.01, 0.0217, 1.0,     10.0,  1e3,   std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i <= 600; ++i) q.push_back(0.0005 * i);
    return q;
}

template <class H>
real_t calculator(const variable_t& q, const multilayer_t& sample) {
    return real_t(std::make_unique<H>(test_functors::probe(q), sample, neutrons()));
}

array_t<double> evaluated_array(real_t& f, const std::vector<double>& qs, int threads) {
    f.getp()->set_num_threads(threads);
    array_t<double> out(qs.size());
    f.getp()->evaluate_array(array_t<double>::make_from_vector(qs), out, false);
    return out;
}

// Every calculator, each sample, each Q: the block's value within the contract of the point
// path's, and a parallel evaluation (other blocks) equal to the serial one bit for bit.
template <class H>
void expect_blocks_agree_with_points(const char* calculator_name,
                                     bool (*within_contract)(double, double, std::size_t) = within_block_contract) {
    const std::vector<double> qs = q_values();
    for (const sample_row& row : samples()) {
        variable_t q("Q");
        real_t f = calculator<H>(q, row.sample());
        const array_t<double> serial = evaluated_array(f, qs, 1);
        const array_t<double> parallel = evaluated_array(f, qs, 3);
        for (std::size_t i = 0; i < qs.size(); ++i) {
            q.set_value(qs[i]);
            const double point = f.getp()->evaluate();
            EXPECT_TRUE(within_contract(serial[i], point, row.records()))
                << calculator_name << ", " << row.name << ", Q = " << qs[i] << ": " << serial[i] << " vs " << point;
            ASSERT_EQ(parallel[i], serial[i]) << calculator_name << ", " << row.name << ", Q = " << qs[i];
        }
    }
}

TEST_F(block_path_test, parratt_blocks_agree_with_its_points) { expect_blocks_agree_with_points<parratt_h>("Parratt"); }
TEST_F(block_path_test, kinematic_blocks_agree_with_its_points) {
    expect_blocks_agree_with_points<kinematic_h>("kinematic");
}
TEST_F(block_path_test, dynamic_blocks_agree_with_their_points) {
    expect_blocks_agree_with_points<dynamic_h>("dynamic");
}
TEST_F(block_path_test, matrix_blocks_agree_with_their_points) {
    expect_blocks_agree_with_points<matrix_lr_h>("matrix", within_matrix_contract);
}

// One interface: the block gives Fresnel's |r|² damped by Névot-Croce, within a few units in the
// last place, as the point path does; Q = 0 is taken at the floor.
TEST_F(block_path_test, a_bare_substrate_block_meets_the_closed_form) {
    const slab substrate{si_sld, 0.0, 4.0};
    variable_t q("Q");
    real_t f = calculator<parratt_h>(q, sample_of(vacuum, {}, substrate));
    const std::vector<double> qs = {0.0, 0.005, 0.0144, 0.02, 0.1, 0.3};
    const array_t<double> block = evaluated_array(f, qs, 1);
    for (std::size_t i = 0; i < qs.size(); ++i) {
        const double k = std::max(qs[i], 2.220446049250313e-15) / 2.0;
        const c kz = normal_wave_number(k, substrate.sld, 0.0);
        const double expected = std::norm((k - kz) / (k + kz) * std::exp(-2.0 * k * kz * 16.0));
        EXPECT_NEAR(block[i], expected, 8 * 0x1p-52 * expected) << qs[i];
    }
}

// After a block the records (and the matrix calculator's last result) hold what the point path
// leaves after the block's last point; the matrix calculator writes no combined-matrix element.
template <class H>
void expect_a_block_to_leave_its_last_points_records() {
    const sample_row& row = samples()[1];
    const std::vector<double> qs = {0.01, 0.02, 0.05};
    variable_t q("Q");
    real_t block_node = calculator<H>(q, row.sample());
    real_t point_node = calculator<H>(q, row.sample());
    const array_t<double> block = evaluated_array(block_node, qs, 1);
    q.set_value(qs.back());
    point_node.getp()->evaluate();
    const H& block_calculator = dynamic_cast<const H&>(*block_node.getp());
    const H& point_calculator = dynamic_cast<const H&>(*point_node.getp());
    if constexpr (requires { block_calculator.last_result(); }) {
        EXPECT_EQ(block_calculator.last_result(), block[qs.size() - 1]);
        EXPECT_TRUE(
            within_block_contract(block_calculator.last_result(), point_calculator.last_result(), row.records()));
    }
    const auto& after_block = block_calculator.records();
    const auto& after_point = point_calculator.records();
    ASSERT_EQ(after_block.size(), after_point.size());
    const auto close = [](c a, c b) { return std::abs(a - b) <= 1e-12 * std::max(std::abs(b), 1.0); };
    for (std::size_t j = 0; j < after_block.size(); ++j) {
        const auto &b = after_block[j], &p = after_point[j];
        EXPECT_EQ(b.m_potential, p.m_potential) << j;
        EXPECT_TRUE(close(b.m_kz, p.m_kz) && close(b.m_phase, p.m_phase) && close(b.m_matrix.a01(), p.m_matrix.a01()) &&
                    close(b.m_stack_s11, p.m_stack_s11) && close(b.m_stack_s12, p.m_stack_s12) &&
                    close(b.m_reflected, p.m_reflected) && close(b.m_transmitted, p.m_transmitted))
            << j;
    }
}

TEST_F(block_path_test, a_dynamic_block_leaves_the_records_of_its_last_point) {
    expect_a_block_to_leave_its_last_points_records<dynamic_h>();
}
TEST_F(block_path_test, a_matrix_block_leaves_the_records_of_its_last_point) {
    expect_a_block_to_leave_its_last_points_records<matrix_lr_h>();
}

}  // namespace
