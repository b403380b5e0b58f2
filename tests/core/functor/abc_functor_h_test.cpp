/*
 * Checks how the functor base maps a flat run of coordinates onto variables and how it guards its
 * evaluation settings. The base lists the visible variables under a node, without repeats and
 * sorted by name, and evaluation writes coordinates into the variable cells in that order, so the
 * cells keep the last point afterwards. Small probe and arithmetic nodes make the mapping visible,
 * because their results depend on which value went to which name. The later tests follow the list
 * and the settings through refusals, deep copies, detaching and replacement of variables.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/functor/test_functors.h"
#include "support/error_of.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/setting_h.h"

namespace {

using namespace test_functors;
using ulvane::core::array_t;
using ulvane::core::setting_t;

const std::string coordinates_mismatch =
    "Functor: mismatch between coordinates array length and functor number of variables";
const std::string length_mismatch = "Functor: input and output arrays length mismatch";
const std::string gpu_refused =
    "GPU JIT is not enabled in this build (compile with ULVANE_WITH_GPU_JIT; CUDA is loaded at runtime)";
const std::string no_endpoint = "cluster device requires a non-empty endpoint (e.g. \"tcp://host:port\")";

std::vector<std::string> names_of(const std::vector<variable_t>& variables) {
    std::vector<std::string> names;
    for (const auto& v : variables) names.push_back(v.name());
    return names;
}

array_t<double> values(std::vector<double> v) { return array_t<double>::make_from_vector(v); }

// A node with nothing of its own: the base's value and texts.
class bare_node_h : public base_h<double> {
public:
    bare_node_h* clone() const override { return new bare_node_h(*this); }
    void save(output_archive_t&, std::uint32_t) const override {}
    void load(input_archive_t&, std::uint32_t) override {}
};

// A functor without variables.
class constant_node_h : public bare_node_h {
public:
    constant_node_h* clone() const override { return new constant_node_h(*this); }
    double evaluate() override { return 7.0; }
};

real_t constant() { return real_t(std::make_unique<constant_node_h>()); }

TEST(functor_base, variables_come_in_byte_order_of_their_names) {
    variable_t qz("qz"), qx("qx"), qy("qy"), a("a"), upper_z("Z");
    real_t f = probe(qz) + probe(qx) * probe(qy);
    EXPECT_EQ(names_of(f.get_variables()), (std::vector<std::string>{"qx", "qy", "qz"}));
    array_t<double> out(1);
    f.getp()->evaluate_array(values({1.0, 2.0, 3.0}), out, false);
    // The names sort as qx, qy, qz, so the point sets qx = 1, qy = 2 and qz = 3, although qz comes
    // first in the expression.
    EXPECT_EQ(out[0], 3.0 + 1.0 * 2.0);
    EXPECT_EQ(qz.value(), 3.0);
    // In ASCII Z is 90 and a is 97, so an upper-case name sorts before a lower-case one.
    EXPECT_EQ(names_of((probe(a) + probe(upper_z)).get_variables()), (std::vector<std::string>{"Z", "a"}));
}

TEST(functor_base, a_variable_is_listed_once_and_hidden_ones_not_at_all) {
    variable_t x("x"), hidden("h");
    hidden.set_visible(false);
    real_t f = (probe(x) + probe(x)) * probe(hidden);
    EXPECT_EQ(names_of(f.get_variables()), std::vector<std::string>{"x"});
    EXPECT_EQ(f.count_variables(), 1u);
}

TEST(functor_base, array_lengths_are_checked_first) {
    real_t two = probe(variable_t("x")) + probe(variable_t("y"));
    struct row {
        real_t f;
        std::size_t coordinates, outputs;
        std::string error;
    };
    // With two variables, 7 coordinates leave one over, and since 7 / 2 truncates to the 3 outputs
    // given, the output check alone would let that row through. Eight make 4 points, so 3 outputs
    // are too few. Without variables the number of coordinates itself is the number of points.
    const row rows[] = {
        {constant(), 5, 5, "<no exception>"}, {constant(), 5, 4, length_mismatch}, {two, 7, 3, coordinates_mismatch},
        {two, 8, 3, length_mismatch},         {two, 8, 4, "<no exception>"},       {two, 0, 0, "<no exception>"},
    };
    for (const row& r : rows) {
        array_t<double> coordinates(r.coordinates), out(r.outputs);
        for (double& v : coordinates) v = 1.0;
        for (double& v : out) v = -1.0;
        EXPECT_EQ(error_of([&] { r.f.get_shared()->evaluate_array(coordinates, out, false); }), r.error)
            << r.coordinates << " coordinates, " << r.outputs << " outputs";
        // A refused call leaves the -1 fill untouched. Otherwise two yields 1 + 1 = 2 and the
        // constant 7; the row holds a copy of the handle, recognised by its hash.
        const double expected = r.error != "<no exception>"                ? -1.0
                                : r.f.get_hash_int() == two.get_hash_int() ? 2.0
                                                                           : 7.0;
        for (double v : out) EXPECT_EQ(v, expected);
    }
}

TEST(functor_base, evaluate_points_takes_the_whole_points_only) {
    variable_t x("x"), y("y");
    real_t f = probe(x) - probe(y);
    const double coordinates[7] = {5, 1, 7, 2, 9, 3, 100};
    double out[4] = {0, 0, 0, -1};
    // Seven coordinates hold three points, (5, 1), (7, 2) and (9, 3), giving 4, 5 and 6. The odd
    // 100 is ignored and the fourth output keeps its -1.
    f.getp()->evaluate_points(7, coordinates, out, true);
    EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{4, 5, 6, -1}));
    EXPECT_EQ(x.value(), 9.0);
    EXPECT_EQ(y.value(), 3.0);
}

TEST(functor_base, evaluate_with_sets_the_variables_in_name_order) {
    variable_t b("b"), a("a");
    real_t f = probe(b) / probe(a);
    // a = 2 and b = 8, so b / a is 4; in order of appearance it would be 0.25.
    EXPECT_EQ(f.getp()->evaluate_with({2.0, 8.0}), 4.0);
    EXPECT_EQ(error_of([&] { f.getp()->evaluate_with({1.0}); }),
              "number of variables doesn't match to number of arguments");
    // The refused call wrote nothing: a still holds 2 and not the 1 passed to it.
    EXPECT_EQ(a.value(), 2.0);
    std::size_t position = 1;
    const double stream[] = {0.0, 3.0, 12.0, 0.0};
    // Reads a = 3 and b = 12 from index 1 on, and moves position past the two values to 3.
    EXPECT_EQ(f.getp()->evaluate_from(position, stream), 4.0);
    EXPECT_EQ(position, 3u);
}

TEST(functor_base, the_defaults_of_a_node) {
    real_t f(std::make_unique<bare_node_h>());
    EXPECT_EQ(f.getp()->get_device(), "cpu");
    EXPECT_EQ(f.getp()->get_endpoint(), "tcp://127.0.0.1:12345");
    EXPECT_EQ(f.getp()->get_num_threads(), 0);
    EXPECT_EQ(f.getp()->get_formula(), "<unknown>");
    EXPECT_EQ(f.getp()->evaluate(), 0.0);
    // The base refuses before it looks at the context, which this test has none of.
    alignas(std::max_align_t) unsigned char no_context[1];
    std::ostringstream gpu;
    EXPECT_EQ(error_of([&] {
                  f.getp()->emit_gpu_code(gpu,
                                          reinterpret_cast<ulvane::core::functor::gpu_codegen_context_t&>(no_context));
              }),
              "GPU JIT: this functor type does not support CUDA codegen yet");
    EXPECT_EQ(gpu.str(), "");
    // The evaluation settings are not among the visited ones.
    std::vector<std::string> visited;
    f.visit_settings([&](setting_t& s) { visited.push_back(s.getp()->get_name()); }, -1);
    EXPECT_EQ(visited, (std::vector<std::string>{"Name", "Notes"}));
}

TEST(functor_base, copies_share_the_evaluation_settings) {
    real_t f = constant();
    const real_t copy(ulvane::core::deep_copy, f);
    f.getp()->set_num_threads(8);
    f.getp()->set_endpoint("tcp://elsewhere:1");
    EXPECT_EQ(copy.getp()->get_num_threads(), 8);
    EXPECT_EQ(copy.getp()->get_endpoint(), "tcp://elsewhere:1");
}

TEST(functor_base, a_refused_device_is_not_remembered) {
    real_t f = constant();
    EXPECT_EQ(error_of([&] { f.getp()->set_device("gpu"); }), gpu_refused);
    EXPECT_EQ(f.getp()->get_device(), "cpu");
    // Asking again must fail again: a remembered "gpu" could make the second call look like no
    // change at all.
    EXPECT_EQ(error_of([&] { f.getp()->set_device("gpu"); }), gpu_refused);
    EXPECT_EQ(error_of([&] { f.getp()->set_device("cluster"); }), "Invalid device: cluster");
    f.getp()->set_endpoint("");
    // The empty endpoint is reported ahead of the invalid device; with the default endpoint the
    // same request gave the other message.
    EXPECT_EQ(error_of([&] { f.getp()->set_device("cluster"); }), no_endpoint);
    EXPECT_EQ(f.getp()->get_device(), "cpu");
    EXPECT_EQ(error_of([&] { f.getp()->set_device("tpu"); }), "option_setting: wrong value tpu");
    EXPECT_EQ(f.getp()->get_device(), "cpu");
    f.getp()->set_device("cpu");
    array_t<double> out(3);
    f.getp()->evaluate_array(values({0, 0, 0}), out, true);
    EXPECT_EQ(out[2], 7.0);
}

TEST(functor_base, a_thread_count_outside_the_options_is_refused) {
    real_t f = constant();
    f.getp()->set_num_threads(4);
    EXPECT_EQ(error_of([&] { f.getp()->set_num_threads(5); }), "option_setting: wrong value 5");
    EXPECT_EQ(f.getp()->get_num_threads(), 4);
}

TEST(functor_base, detached_variables_are_private_and_keep_their_order) {
    variable_t x("x"), y("y");
    real_t source = probe(y) - probe(x);
    real_t detached(ulvane::core::deep_copy, source);
    detached.getp()->detach_variables();
    // Gives the private cells x = 1 and y = 5, so y - x is 4, a value that the writes to the
    // original cells below must not disturb.
    EXPECT_EQ(detached.getp()->evaluate_with({1.0, 5.0}), 4.0);
    x.set_value(100.0);
    y.set_value(300.0);
    EXPECT_EQ(detached.getp()->evaluate(), 4.0);
    EXPECT_EQ(source.getp()->evaluate(), 200.0);
    EXPECT_FALSE(detached.has_variable(x));
    EXPECT_EQ(names_of(detached.get_variables()), (std::vector<std::string>{"x", "y"}));
}

// The mend of replace_variable: the list is rebuilt, so that coordinates keep mapping by name
// and one cell takes one coordinate.
TEST(functor_base, the_variable_list_follows_replace_variable) {
    variable_t x("x"), y("y"), z("z");
    real_t f = probe(x) - probe(y);
    ASSERT_EQ(f.getp()->evaluate_with({10.0, 1.0}), 9.0);
    f.replace_variable(x, z);
    EXPECT_EQ(names_of(f.get_variables()), (std::vector<std::string>{"y", "z"}));
    // The functor is now z - y with y first in the list, so y = 1 and z = 10 give 9. A list left
    // in the old order would give -9.
    EXPECT_EQ(f.getp()->evaluate_with({1.0, 10.0}), 9.0);

    f.replace_variable(z, y);
    EXPECT_EQ(f.count_variables(), 1u);
    array_t<double> out(3);
    f.getp()->evaluate_array(values({1.0, 2.0, 3.0}), out, false);
    // Both operands now read the one cell y, so three coordinates are three points and y - y is 0
    // at each.
    EXPECT_EQ(out[2], 0.0);
    EXPECT_EQ(y.value(), 3.0);
}

TEST(functor_base, the_list_rebuilt_after_a_state_change_keeps_its_entries) {
    variable_t x("x");
    real_t f = probe(x);
    f.dispatch_state_changed();
    // The rebuild must neither double the entry nor drop it.
    EXPECT_EQ(names_of(f.get_variables()), std::vector<std::string>{"x"});
    EXPECT_EQ(f.getp()->evaluate_with({2.5}), 2.5);
}

TEST(functor_base, a_parameter_operand_is_a_parameter_of_the_functor) {
    auto p =
        parameter_t::make_from_handler(std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>("p", 2.0));
    real_t f = node<multiply_node_h>(probe(variable_t("x")), p);
    EXPECT_EQ(f.get_parameters().size(), 1u);
    EXPECT_EQ(f.getp()->get_formula(), "(x * p)");
    // p takes no coordinate: the single argument goes to x, and 3 * 2 = 6.
    EXPECT_EQ(f.getp()->evaluate_with({3.0}), 6.0);
}

}  // namespace
