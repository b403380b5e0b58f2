/*
 * Exercises a functor node that wraps an inner functor and ties some of its variables to
 * parameters. Each test starts from x + y with y tied to p = 2, changes p and looks at what an
 * evaluation returns and at the hidden variable that the node keeps for y. The value travels from
 * the parameter into that hidden cell when the node evaluates, and the inner functor reads it
 * there. Clones, worker threads and archive copies must each have their own cells.
 */
#include "ulvane/core/functor/reduce_functor_h.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/functor/node_test_support.h"
#include "ulvane/core/entities/parameter_h.h"

namespace {

using namespace node_test_support;
using ulvane::core::array_t;
using reduce_h = fn::reduce_functor_h<R>;

// The raw value set after construction is the one that counts: p made with 2.0 evaluates as 2.0,
// not as the constructor's 1.0.
P free_at(const char* name, double value) {
    P p(std::make_unique<ulvane::core::entities::parameter_h<P>>(name, 1.0));
    p.getp()->set_raw_value(value, false);
    return p;
}

// The reference points into the node that f holds, so f must outlive it. A node of another class
// makes the cast throw std::bad_cast.
const reduce_h& reduce_node(const R& f) { return dynamic_cast<const reduce_h&>(*f.get_shared()); }

std::vector<std::string> names(const std::vector<variable_t>& variables) {
    std::vector<std::string> out;
    for (const variable_t& v : variables) out.push_back(v.name());
    return out;
}

class reduce_functor_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_node_classes(); }

    // x + y with y bound to p = 2.
    R bound_sum() { return node<reduce_h>(x_plus_y, std::vector<variable_t>{y}, std::vector<P>{p}); }

    // The order of these members matters: x_plus_y is built from x and y, so both must be declared
    // before it.
    variable_t x{"x"}, y{"y"};
    R x_plus_y = node<fn::plus_functor_h<R, R, R>>(identity(x), identity(y));
    P p = free_at("p", 2.0);
};

TEST_F(reduce_functor_test, the_bound_variable_follows_its_parameter) {
    R f = bound_sum();
    // With y bound only x is left, so evaluate_with takes a single coordinate.
    EXPECT_EQ(names(f.get_variables()), std::vector<std::string>{"x"});
    EXPECT_EQ(f.getp()->evaluate_with({1.0}), 3.0);
    // The node is not rebuilt: the next evaluation reads the new value, 1 + 5 = 6.
    p.getp()->set_raw_value(5.0, false);
    EXPECT_EQ(f.getp()->evaluate_with({1.0}), 6.0);
    EXPECT_EQ(f.getp()->get_formula(), "reduce((x + y), p)");
    // The caller's functor keeps its own y.
    EXPECT_EQ(names(x_plus_y.get_variables()), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(x_plus_y.getp()->evaluate_with({1.0, 10.0}), 11.0);
}

TEST_F(reduce_functor_test, the_bound_variable_is_hidden_and_private) {
    R f = bound_sum();
    const auto& bound = reduce_node(f).bound_variables();
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_FALSE(bound[0].visible());
    // The node works on a cell of its own; otherwise an evaluation would overwrite the caller's y,
    // which has to stay 0 below.
    EXPECT_FALSE(bound[0].same_as(y));
    (void)f.getp()->evaluate_with({1.0});
    EXPECT_EQ(bound[0].value(), 2.0);
    EXPECT_EQ(y.value(), 0.0);
}

TEST_F(reduce_functor_test, nothing_bound_and_unequal_lists) {
    R none = node<reduce_h>(x_plus_y, std::vector<variable_t>{}, std::vector<P>{});
    EXPECT_EQ(none.getp()->get_formula(), "reduce((x + y))");
    EXPECT_EQ(none.getp()->evaluate_with({1.0, 2.0}), 3.0);
    try {
        // The constructor itself must refuse, so no handle is needed around the object.
        reduce_h(x_plus_y, {x, y}, {p});
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "reduce: 2 bound variables but 1 bound parameters");
    }
}

TEST_F(reduce_functor_test, a_clone_writes_only_its_own_cells) {
    R source = bound_sum();
    (void)source.getp()->evaluate_with({1.0});
    R copy(ulvane::core::deep_copy, source);
    const auto& source_cell = reduce_node(source).bound_variables().at(0);
    const auto& copy_cell = reduce_node(copy).bound_variables().at(0);
    EXPECT_FALSE(copy_cell.same_as(source_cell));
    EXPECT_EQ(copy_cell.name(), "");
    EXPECT_FALSE(copy_cell.visible());
    // The clone keeps the same parameter while its cells are new, so the change of p below reaches
    // it: 1 + 9 = 10.
    EXPECT_EQ(reduce_node(copy).bound_parameters().at(0).get_hash_int(), p.get_hash_int());
    p.getp()->set_raw_value(9.0, false);
    double value = 0.0;
    // The join comes before value is read, so the two threads do not race on it.
    std::thread([&] { value = copy.getp()->evaluate_with({1.0}); }).join();
    EXPECT_EQ(value, 10.0);
    // The source was last evaluated at p = 2 and has not run since, so its cell still holds 2.
    EXPECT_EQ(source_cell.value(), 2.0);
    // The clone's bound variable has no name.
    EXPECT_EQ(copy.getp()->get_formula(), "reduce((x + ), p)");
}

TEST_F(reduce_functor_test, a_parallel_evaluation_binds_in_every_worker) {
    R f = bound_sum();
    f.getp()->set_num_threads(4);
    const std::size_t points = 4000;
    array_t<double> coordinates(points), out(points);
    for (std::size_t k = 0; k < points; ++k) coordinates[k] = static_cast<double>(k);
    f.getp()->evaluate_array(coordinates, out, false);
    for (std::size_t k = 0; k < points; ++k) ASSERT_EQ(out[k], coordinates[k] + 2.0) << k;
}

// The loaded bound variable shares its cell with the loaded inner functor's hidden variable.
TEST_F(reduce_functor_test, a_round_trip_keeps_the_binding) {
    const std::string bytes = saved(bound_sum());
    EXPECT_EQ(first_class_name(bytes), "reduce_functor_handler");
    R back = loaded<R>(bytes);
    EXPECT_EQ(names(back.get_variables()), std::vector<std::string>{"x"});
    EXPECT_EQ(back.getp()->evaluate_with({1.0}), 3.0);
    // The archive brings its own parameter: 7 gives 1 + 7 = 8, while p stays at 2.
    P loaded_p = reduce_node(back).bound_parameters().at(0);
    loaded_p.getp()->set_raw_value(7.0, false);
    EXPECT_EQ(back.getp()->evaluate_with({1.0}), 8.0);
    EXPECT_EQ(p.getp()->get_value(), 2.0);
    const auto& bound = reduce_node(back).bound_variables().at(0);
    EXPECT_FALSE(bound.visible());
    EXPECT_EQ(bound.value(), 7.0);
}

TEST_F(reduce_functor_test, the_parameter_and_the_inner_functor_are_members) {
    R f = bound_sum();
    EXPECT_TRUE(f.has_parameter(p));
    ulvane::core::event_dispatcher_interface_t& handle = f;
    int events = 0;
    // The connection has to stay in a named variable, since the binding ends with it.
    const ulvane::core::scoped_connection_t c = handle.bind(ulvane::core::value_changed_event, [&] { ++events; });
    p.getp()->set_value(2.5, false, false);
    // One change of p must reach the handle once, not once for each route through the node.
    EXPECT_EQ(events, 1);
}

}  // namespace
