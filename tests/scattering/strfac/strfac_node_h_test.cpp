/*
 * Checks that the structure-factor node classes in its table survive an archive round trip with
 * their behaviour intact. A table row pairs the class name expected in the archive with a factory
 * and one evaluation point; the test saves the node, reads the name out of the raw bytes, loads a
 * second node and compares value and formula. It then changes one parameter in both nodes and
 * compares again, which shows that the loaded copy still follows its parameters. The classes are
 * registered before the first save and load.
 */
#include "ulvane/scattering/strfac/strfac_node_h.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/functor/test_functors.h"
#include "scattering/strfac/strfac_nodes.h"
#include "ulvane/scattering/strfac/hard_sphere_h.h"
#include "ulvane/scattering/strfac/lattice_h.h"
#include "ulvane/scattering/strfac/polycrystal_h.h"

namespace {

using namespace strfac_nodes;
using test_functors::operator+;
namespace sf = ulvane::scattering::strfac;

constexpr double two_pi = 2 * std::numbers::pi;

struct row {
    // The name the archive records, which is not the C++ type name: hard_sphere_h is recorded as
    // hard_sphere_handler.
    const char* name;
    // Builds a new node with new parameters at each call, so changing a parameter in one row
    // cannot affect another.
    std::function<R()> make;
    // The variable values of one point, in the order of the node's name-sorted variable list.
    std::vector<double> point;
};

// The variables' names sort against the argument order, and the heights of the descrete lattices
// read their peak variables.
std::vector<row> every_class() {
    const auto q = [] { return identity(variable_t("q")); };
    return {
        {"hard_sphere_handler",
         [&] {
             return node<sf::hard_sphere_h<R>>({q(), free_parameter("R", 2.0), free_parameter("eta", 0.3)});
         },
         {0.8}},
        {"steaky_hard_sphere_handler",
         [&] {
             return node<sf::steaky_hard_sphere_h<R>>(
                 {q(), free_parameter("R", 2.0), free_parameter("eta", 0.3), free_parameter("tau", 0.6)});
         },
         {0.8}},
        {"polycrystal_handler",
         [&] {
             return node<sf::polycrystal_h<R>>({q(), free_parameter("d", 1.0), free_parameter("sigma", 0.1),
                                                int_setting("N", 10), bool_setting("background", false)});
         },
         {0.5}},
        {"polycr_bkgr_handler",
         [&] {
             return node<sf::polycr_bkgr_h<R>>(
                 {q(), free_parameter("d", 1.0), free_parameter("sigma", 0.1), int_setting("N", 10)});
         },
         {0.5}},
        {"continuous_lattice_1d_handler",
         [] {
             return node<sf::continuous_lattice_1d_h<R>>(
                 {free_parameter("a", 1.0), int_setting("N", 5), variable_t("q")});
         },
         {0.4}},
        {"continuous_lattice_2d_handler",
         [] {
             return node<sf::continuous_lattice_2d_h<R>>({free_parameter("a", 1.0), free_parameter("b", 3.0),
                                                          int_setting("N1", 3), int_setting("N2", 5), variable_t("y"),
                                                          variable_t("x")});
         },
         {0.4, 0.7}},
        {"descrete_lattice1d_handler",
         [] {
             // The same g serves as the peak variable and inside the height, which ties the height
             // to the peak. The point below still has one value, because the test expects only q
             // among the node's variables.
             const variable_t g;
             return node<sf::descrete_lattice1d_h<R>>({sf::peak_variable{g}, identity(g), constant(0.2),
                                                       free_parameter("a", 1.0), int_setting("N", 5), variable_t("q")});
         },
         {two_pi + 0.1}},
        {"descrete_lattice2d_handler",
         [] {
             // Sorted by name, the point gives x first although y is passed first. So x = 4π/3 -
             // 0.05 lies just below the second-order peak 2 * 2π/b for b = 3, and y = 2π + 0.1
             // just above the first-order peak for a = 1.
             const variable_t gx, gy;
             return node<sf::descrete_lattice2d_h<R>>(
                 {sf::peak_variable{gx}, sf::peak_variable{gy}, identity(gx) + identity(gy), constant(0.1),
                  constant(0.05), free_parameter("a", 1.0), free_parameter("b", 3.0), int_setting("N1", 3),
                  int_setting("N2", 5), variable_t("y"), variable_t("x")});
         },
         {2 * two_pi / 3.0 - 0.05, two_pi + 0.1}},
    };
}

// The first record of an archive that begins with a functor handle names its class.
std::string first_class_name(const std::string& bytes) {
    // Bytes 8 to 15 hold the name's length and the name starts at byte 16: hard_sphere_handler has
    // length 19 and fills bytes 16 to 34. Input shorter than 16 bytes throws std::out_of_range.
    std::uint64_t length = 0;
    bytes.copy(reinterpret_cast<char*>(&length), 8, 8);
    return bytes.substr(16, length);
}

TEST(strfac_record, every_class_round_trips_and_follows_its_parameters) {
    register_classes();
    for (const row& r : every_class()) {
        R original = r.make();
        const std::string bytes = saved(original);
        EXPECT_EQ(first_class_name(bytes), r.name);
        R back = loaded<R>(bytes);
        // An assertion rather than an expectation, since the values are matched to variables by
        // position and a point of the wrong size would make the evaluations below meaningless.
        ASSERT_EQ(back.get_variables().size(), r.point.size()) << r.name;
        const double before = original.getp()->evaluate_with(r.point);
        // Exact equality, without a tolerance: the archive must give back each double unchanged.
        EXPECT_EQ(back.getp()->evaluate_with(r.point), before) << r.name;
        EXPECT_EQ(back.getp()->get_formula(), original.getp()->get_formula()) << r.name;
        // The loop copies handles, not nodes, so the change reaches both original and back. No
        // parameter in the table starts at 1.25, so it is a real change; the index 0 needs a node
        // with at least one parameter.
        for (R f : {original, back})
            set(f.getp()->collect_parameters([](const parameter_t&) { return false; })[0], 1.25);
        const double after = original.getp()->evaluate_with(r.point);
        EXPECT_NE(after, before) << r.name;
        EXPECT_EQ(back.getp()->evaluate_with(r.point), after) << r.name;
    }
}

}  // namespace
