/*
 * Runs the lattice structure factors as nodes, where wave-vector components, periods, cell counts
 * and peak heights come from variables, parameters and settings. Evaluation by position follows
 * the node's variable list, so several tests choose names whose sorted order differs from the
 * order of the components. The discrete lattices also write the nearest reciprocal-lattice point G
 * into an internal variable before the height is read, which matters for copies and for threads.
 * The last tests cut saved records back to class version 0 and load them again.
 */
#include "ulvane/scattering/strfac/lattice_h.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "scattering/strfac/strfac_nodes.h"
#include "support/error_of.h"
#include "ulvane/core/entities/array_t.h"

namespace {

using namespace strfac_nodes;
namespace sf = ulvane::scattering::strfac;
using continuous_1d = sf::continuous_lattice_1d_h<R>;
using continuous_2d = sf::continuous_lattice_2d_h<R>;
using descrete_1d = sf::descrete_lattice1d_h<R>;
using descrete_2d = sf::descrete_lattice2d_h<R>;
using ulvane::core::array_t;

constexpr double two_pi = 2 * std::numbers::pi;

// (sin(N q a / 2) / sin(q a / 2))^2 away from the reciprocal-lattice points.
double laue(double q, double period, int count) {
    // The denominator vanishes at a reciprocal-lattice point, so callers must pass q away from
    // those. For N = 5, a = 1, q = pi both sines are 1 and the result is 1.
    const double ratio = std::sin(count * q * period / 2) / std::sin(q * period / 2);
    return ratio * ratio;
}

// N^2 exp(-(q - G)^2 / (2 sigma0^2)) at the nearest point G, sigma0 = 5.56 / (N a) / 2.354820045.
double unit_peak(double q, double period, int count) {
    // Adding 0.5 before floor sends a half-way q to the upper point: with a = 1, q = 5 pi gives
    // 2.5, then floor(3.0) = 3 and G = 6 pi.
    const double g = two_pi / period * std::floor(q * period / two_pi + 0.5);
    const double sigma0 = 5.56 / (count * period) / 2.354820045;
    return count * count * std::exp(-(q - g) * (q - g) / (2 * sigma0 * sigma0));
}

TEST(continuous_lattice, of_5_cells_gives_25_at_the_points_and_1_half_way) {
    variable_t q("q");
    R s = node<continuous_1d>({free_parameter("a", 1.0), int_setting("N", 5), q});
    q.set_value(std::numbers::pi);
    EXPECT_NEAR(value(s), 1.0, 1e-14);
    // Both sines of the quotient tend to zero at these points, so the node has to return the limit
    // N^2 = 25.
    for (const double at : {0.0, two_pi, -two_pi}) {
        q.set_value(at);
        EXPECT_NEAR(value(s), 25.0, 1e-12) << at;
    }
    EXPECT_EQ(s.getp()->get_formula(), "continuous_lattice_1d(q, a, 5)");
}

// qx is named "y" and qy "x": the list, sorted by name, holds qy first.
struct crossed_names : ::testing::Test {
    variable_t qx{"y"};
    variable_t qy{"x"};
    parameter_t period_x = free_parameter("a", 1.0);
    parameter_t period_y = free_parameter("b", 3.0);
};

TEST_F(crossed_names, the_2d_continuous_lattice_reads_its_own_components) {
    R s = node<continuous_2d>({period_x, period_y, int_setting("N1", 3), int_setting("N2", 5), qx, qy});
    const double expected = laue(0.7, 1.0, 3) * laue(0.4, 3.0, 5);
    qx.set_value(0.7);
    qy.set_value(0.4);
    EXPECT_NEAR(value(s), expected, 1e-12 * expected);
    // Values go in by list position: 0.4 belongs to "x", which is qy, and 0.7 to "y", which is qx.
    // Reading them in component order would swap the axes, whose periods and counts differ.
    EXPECT_NEAR(s.getp()->evaluate_with({0.4, 0.7}), expected, 1e-12 * expected);
    array_t<double> out(2);
    // The array holds one point after another, with the values of a point in list order, so these
    // four numbers are two equal points.
    s.getp()->evaluate_array(array_t<double>::make_from_vector({0.4, 0.7, 0.4, 0.7}), out, false);
    EXPECT_NEAR(out.data()[1], expected, 1e-12 * expected);
    EXPECT_EQ(s.getp()->get_formula(), "continuous_lattice_2d(y, x, a, b, 3, 5)");
}

TEST_F(crossed_names, the_2d_descrete_lattice_reads_its_own_components) {
    const variable_t gx, gy;
    R s = node<descrete_2d>({sf::peak_variable{gx}, sf::peak_variable{gy}, constant(1.0), constant(0.0), constant(0.0),
                             period_x, period_y, int_setting("N1", 3), int_setting("N2", 5), qx, qy});
    qx.set_value(two_pi);
    // Second point of the y axis, whose reciprocal spacing is 2 pi / 3. Both axes sit on a peak,
    // which gives 3^2 * 5^2 = 225.
    qy.set_value(2 * two_pi / 3.0);
    EXPECT_NEAR(value(s), 9.0 * 25.0, 1e-12);
    qx.set_value(two_pi + 0.1);
    qy.set_value(2 * two_pi / 3.0 - 0.05);
    const double expected = unit_peak(two_pi + 0.1, 1.0, 3) * unit_peak(2 * two_pi / 3.0 - 0.05, 3.0, 5);
    EXPECT_NEAR(value(s), expected, 1e-12 * expected);
}

// A height of a variable "T", which sorts before "qx" (and the internal variable, of empty name,
// before both).
TEST(descrete_lattice, reads_qx_from_its_own_handle_whatever_the_list_order) {
    variable_t qx("qx");
    variable_t height("T");
    R s = node<descrete_1d>({sf::peak_variable{variable_t()}, identity(height), constant(0.0), free_parameter("a", 1.5),
                             int_setting("N", 5), qx});
    qx.set_value(2 * two_pi / 1.5);
    height.set_value(2.0);
    EXPECT_NEAR(value(s), 50.0, 1e-12);
    // T and qx are listed; the internal peak variable is not, so callers passing arrays supply two
    // values per point.
    ASSERT_EQ(s.get_variables().size(), 2u);
    array_t<double> out(2);
    // Points are (T, qx) pairs: T = 1 on the first peak gives 25, and T = 3 scales a point 0.2
    // beside that peak.
    s.getp()->evaluate_array(array_t<double>::make_from_vector({1.0, two_pi / 1.5, 3.0, two_pi / 1.5 + 0.2}), out,
                             false);
    EXPECT_NEAR(out.data()[0], 25.0, 1e-12);
    EXPECT_NEAR(out.data()[1], 3.0 * unit_peak(two_pi / 1.5 + 0.2, 1.5, 5), 1e-12);
}

// The height is the peak variable itself: it reads back G of the last evaluation.
struct peak_as_height : ::testing::Test {
    // Declaration order matters: height is built from built_on, and s from both, so these members
    // must be initialised in this sequence.
    variable_t qx{"qx"};
    variable_t built_on;
    R height = identity(built_on);
    R s = node<descrete_1d>(
        {sf::peak_variable{built_on}, height, constant(0.0), free_parameter("a", 1.0), int_setting("N", 5), qx});
};

TEST_F(peak_as_height, gives_n_squared_at_the_points_and_holds_the_nearest_point) {
    for (const int k : {1, 2, 3}) {
        qx.set_value(two_pi * k);
        // The height equals G, so at k = 1 the value is 2 pi * 25, about 157.08. A height read
        // before G was written would still hold the previous point.
        EXPECT_NEAR(value(s), two_pi * k * 25.0, 1e-10) << k;
    }
    qx.set_value(two_pi * 2.5);
    // Evaluated for its side effect: this call stores G in built_on, which height then reads. 2.5
    // lies half way and rounds up to 3.
    value(s);
    EXPECT_DOUBLE_EQ(value(height), two_pi * 3);
    qx.set_value(two_pi * 2 + 0.3);
    value(s);
    EXPECT_DOUBLE_EQ(value(height), two_pi * 2);
    EXPECT_TRUE(s.get_variables().size() == 1 && s.get_variables()[0].same_as(qx));
}

TEST_F(peak_as_height, a_clone_leaves_the_original_variable_untouched) {
    qx.set_value(two_pi);
    value(s);
    R copy(ulvane::core::deep_copy, s);
    // The copy still follows the shared qx but writes G to a variable of its own, so height keeps
    // the 2 pi left by the evaluation of s above.
    qx.set_value(3 * two_pi);
    EXPECT_NEAR(value(copy), 3 * two_pi * 25.0, 1e-10);
    EXPECT_DOUBLE_EQ(value(height), two_pi);
    EXPECT_NEAR(value(s), 3 * two_pi * 25.0, 1e-10);
}

TEST(descrete_lattice, evaluates_in_parallel_on_copies_of_its_own) {
    variable_t qx("qx");
    R s = node<descrete_1d>({sf::peak_variable{variable_t()}, constant(1.0), constant(0.0), free_parameter("a", 1.0),
                             int_setting("N", 5), qx});
    s.getp()->set_num_threads(4);
    std::vector<double> qs;
    // q runs from 0 to 9.45, so the nearest point changes from 0 to 2 pi and, for the last value,
    // to 4 pi. Threads working on different stretches need different G at the same time, which one
    // shared variable could not hold.
    for (int i = 0; i < 64; ++i) qs.push_back(0.15 * i);
    array_t<double> out(qs.size());
    s.getp()->evaluate_array(array_t<double>::make_from_vector(qs), out, false);
    for (std::size_t i = 0; i < qs.size(); ++i) EXPECT_NEAR(out.data()[i], unit_peak(qs[i], 1.0, 5), 1e-12) << qs[i];
}

// The record of class version 0: no components after the fields. The node's version word
// follows the handle's version, the pointer id and the registered name.
std::string as_version_0(std::string bytes, const std::string& name, std::size_t component_bytes) {
    // Handle version (4 bytes), pointer id (4) and name length (8) put the name at offset 16, with
    // the version right behind it. A 29-character name places it at offset 45.
    const std::size_t version_at = 4 + 4 + 8 + name.size();
    EXPECT_EQ(bytes.substr(16, name.size()), name);
    EXPECT_EQ(bytes[version_at], 1);
    bytes[version_at] = 0;
    // The components are the last thing in the record, so cutting the tail leaves the older layout
    // intact.
    return bytes.substr(0, bytes.size() - component_bytes);
}

// A variable record after the first of its type: the name, the flag byte, the known cell's id.
std::size_t component_bytes(const variable_t& v) { return 8 + v.name().size() + 1 + 4; }

TEST(lattice_record, of_version_0_takes_the_components_from_the_variable_list) {
    register_classes();
    variable_t q("q");
    R s = node<continuous_1d>({free_parameter("a", 1.0), int_setting("N", 5), q});
    R back = loaded<R>(as_version_0(saved(s), "continuous_lattice_1d_handler", component_bytes(q)));
    // The loaded node is driven through its own variable list. The value set here stays in place,
    // so the plain evaluation below also sees pi.
    back.getp()->evaluate_with({std::numbers::pi});
    EXPECT_NEAR(value(back), 1.0, 1e-14);
    EXPECT_NEAR(back.getp()->evaluate_with({two_pi}), 25.0, 1e-12);
}

TEST(lattice_record, of_version_0_with_too_few_variables_is_refused) {
    register_classes();
    variable_t q("q");
    // Using q for both components leaves one entry in the variable list, while a two-dimensional
    // record of version 0 needs two.
    R s = node<continuous_2d>(
        {free_parameter("a", 1.0), free_parameter("b", 1.0), int_setting("N1", 2), int_setting("N2", 2), q, q});
    const std::string bytes = as_version_0(saved(s), "continuous_lattice_2d_handler", 2 * component_bytes(q));
    EXPECT_EQ(
        error_of([&] { loaded<R>(bytes); }),
        "structure factor record of class version 0: 2 wave-vector components expected in its variable list, found 1");
}

}  // namespace
