// The model stack: sums of costs and points, the list operations and their subscriptions, the
// optimisers' visitors and the record.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/model_fixture.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/model/model_visitors.h"
#include "ulvane/core/model/modelstack_h.h"

namespace {

using namespace model_fixture;
namespace md = ulvane::core::model;
namespace sz = ulvane::core::serialization;

// The list goes in through the constructor rather than through add, so this path has its own check
// for empty models. Without an argument the stack starts empty.
modelstack_t make_stack(std::vector<model_t> models = {}) {
    return modelstack_t(std::make_unique<md::modelstack_h<modelstack_t>>(std::move(models)));
}

// x + b with b = 0 over points x = 0, 1, ... whose values are x + residuals[i], errors 1: the
// weighted cost is the sum of the squared residuals, and the degrees of freedom are the points
// minus one.
struct offset_model {
    variable_t x{"x"};
    // The model is built from this same parameter, which is how touch() reaches the model's
    // subscribers.
    parameter_t b = free_parameter("b", 0.0);
    model_t model;

    explicit offset_model(const std::vector<double>& residuals) {
        std::vector<double> xs, values;
        for (std::size_t i = 0; i < residuals.size(); ++i) {
            xs.push_back(static_cast<double>(i));
            values.push_back(xs.back() + residuals[i]);
        }
        // With b = 0 the functor returns x, so data minus functor leaves residuals[i], and the
        // errors of 1 leave it unweighted. The parameter b takes one degree of freedom.
        model = fitting_model(plus(identity(x), b), make_data(xs, values, std::vector<double>(xs.size(), 1.0), 1),
                              plain_cost());
    }
    // A change of the model's functor, seen by its subscribers as 101.
    void touch() { b.getp()->set_value(b.getp()->get_value() + 1.0, false, false); }
};

// The models cost 3 over 6 points and 4 over 11, so their degrees of freedom are 5 and 10.
// Dividing each cost by its own gives 3/5 + 4/10 = 1, whereas dividing the total by the joint
// number would give 7/15.
TEST(modelstack, the_cost_is_the_sum_of_the_models_costs_each_per_its_own_dof) {
    offset_model three({1, 1, 1, 0, 0, 0}), four({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    modelstack_t stack = make_stack({three.model, four.model});
    // Each cost is the square of a norm, within an ulp or two of the integer.
    EXPECT_DOUBLE_EQ(stack.evaluate_cost(false, false), 7.0);
    EXPECT_DOUBLE_EQ(stack.evaluate_cost(true, false), 1.0);
    EXPECT_DOUBLE_EQ(stack.evaluate_cost(true, true), 1.0);
    EXPECT_EQ(stack.count_points(), 17u);
    // An empty stack has no degrees of freedom, yet its cost is the empty sum 0 and not a division
    // by zero.
    EXPECT_EQ(make_stack().evaluate_cost(true, true), 0.0);
    EXPECT_EQ(make_stack().count_points(), 0u);
}

TEST(modelstack, empty_models_and_indices_past_the_end_are_refused) {
    offset_model a({1}), b({2});
    modelstack_t stack = make_stack({a.model, b.model});
    const char* empty = "modelstack: empty model is not allowed";
    EXPECT_EQ(error_of([&] { stack.add(model_t()); }), empty);
    // Both arguments are wrong here, and the message shows that the model is checked before the
    // index.
    EXPECT_EQ(error_of([&] { stack.replace(5, model_t()); }), empty);
    // Index 2 equals the size, so it is the first one out of range.
    EXPECT_EQ(error_of<std::out_of_range>([&] { stack.replace(2, a.model); }), "invalid vector subscript");
    EXPECT_EQ(error_of<std::out_of_range>([&] { stack.remove(2); }), "invalid vector subscript");
    EXPECT_EQ(error_of<std::out_of_range>([&] { stack.get_model(2); }), "invalid vector subscript");
    EXPECT_EQ(error_of([&] { make_stack({a.model, model_t()}); }), empty);
    // None of the refused calls has changed the list.
    EXPECT_EQ(stack.get_size(), 2u);
}

TEST(modelstack, replace_and_remove_move_the_subscriptions_and_clear_keeps_them) {
    offset_model a({1}), b({2}), c({3});
    modelstack_t stack = make_stack();
    event_count_t states(stack, ulvane::core::state_changed_event);
    event_count_t values(stack, ulvane::core::value_changed_event);
    stack.add(a.model);
    stack.add(b.model);
    EXPECT_EQ(states.count, 2);
    a.touch();
    EXPECT_EQ(values.count, 1);

    // The list becomes c, b: a no longer reaches the stack, while c does so at once.
    stack.replace(0, c.model);
    EXPECT_EQ(stack.get_size(), 2u);
    EXPECT_EQ(states.count, 3);
    a.touch();
    EXPECT_EQ(values.count, 1);
    c.touch();
    EXPECT_EQ(values.count, 2);

    // The list grows to c, b, a, and removing index 0 shifts it to b, a. These two calls bring the
    // state count to 5.
    stack.add(a.model);
    stack.remove(0);
    EXPECT_EQ(stack.get_model(0).get_hash_int(), b.model.get_hash_int());
    EXPECT_EQ(stack.get_model(1).get_hash_int(), a.model.get_hash_int());
    c.touch();
    EXPECT_EQ(values.count, 2);

    stack.clear();
    EXPECT_EQ(stack.get_size(), 0u);
    EXPECT_EQ(states.count, 6);
    // The list is empty, yet the change of b still arrives, because clear() drops the models
    // without ending their subscriptions. Only replace and remove end them.
    b.touch();
    EXPECT_EQ(values.count, 3);
}

// A model standing twice keeps reaching the stack while one of its places remains.
TEST(modelstack, a_model_listed_twice_stays_subscribed_until_its_last_place_goes) {
    offset_model a({1}), b({2});
    modelstack_t stack = make_stack();
    event_count_t values(stack, ulvane::core::value_changed_event);
    stack.add(a.model);
    stack.add(a.model);
    // Two places give one event, not two, so the stack subscribes to a repeated model once.
    a.touch();
    EXPECT_EQ(values.count, 1);
    // The list is now b, a. The remaining place of a must keep the subscription alive; ending it
    // with the first place would lose the next event.
    stack.replace(0, b.model);
    a.touch();
    EXPECT_EQ(values.count, 2);
    stack.remove(1);
    a.touch();
    EXPECT_EQ(values.count, 2);
}

TEST(modelstack, append_model_residuals_fills_a_buffer_in_list_order) {
    offset_model three({1, 2, 3}), two({4, 5});
    modelstack_t stack = make_stack({three.model, two.model});
    stack.evaluate_cost(false, false);
    std::vector<double> buffer(stack.count_points(), 0.0);
    std::size_t offset = 0;
    // The visitor advances offset through its reference, which places the second model's residuals
    // after the first's: 0 to 3, then 3 to 5.
    stack.visit_models(md::append_model_residuals(buffer, offset));
    EXPECT_EQ(buffer, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(offset, 5u);

    std::vector<double> small(4, 0.0);
    // The earlier visit left offset at 5, so it has to be reset before the next one.
    offset = 0;
    // The first model fills slots 0 to 2. The second needs 3 + 2 = 5 slots of 4 and is refused
    // before it writes anything, so the last slot keeps its 0.
    EXPECT_EQ(error_of<std::out_of_range>([&] { stack.visit_models(md::append_model_residuals(small, offset)); }),
              "append_model_residuals: 2 residuals at offset 3 exceed a buffer of 4");
    EXPECT_EQ(small, (std::vector<double>{1, 2, 3, 0}));
}

// A node that reports the device "gpu", which the functor settings themselves refuse here.
class gpu_node_h : public ulvane::core::functor::abc_functor_h<real_t> {
public:
    explicit gpu_node_h(variable_t x) : abc_functor_h(std::vector<variable_t>{std::move(x)}) {}
    gpu_node_h* clone() const override { return new gpu_node_h(*this); }
    double evaluate() override { return 0.0; }
    std::string get_device() const override { return "gpu"; }
    // The node is never archived in these tests, so saving and loading have nothing to do.
    void save(sz::output_archive_t&, std::uint32_t) const override {}
    void load(sz::input_archive_t&, std::uint32_t) override {}
};

TEST(modelstack, detect_gpu_model_finds_a_model_on_the_gpu) {
    offset_model a({1}), b({2});
    modelstack_t stack = make_stack({a.model, b.model});
    bool found = false;
    stack.visit_models(md::detect_gpu_model(found));
    EXPECT_FALSE(found);
    // The data and the cost are empty, so the device can only come from the functor's node.
    stack.add(optional_data_model(real_t(std::make_unique<gpu_node_h>(variable_t("x"))), data_t(), cost_t()));
    stack.visit_models(md::detect_gpu_model(found));
    EXPECT_TRUE(found);
}

// The residuals 1 and 2 cost 5, but the normalised cost is 3 because the first evaluation becomes
// the reference. With b = 1 the residuals are 0 and 1 and the cost is 1; the reference stays, so
// the result leaves 3 until the reset lets the current cost take its place.
TEST(modelstack, reset_model_cost_makes_the_next_normalised_cost_take_a_new_reference) {
    offset_model a({1, 2});
    a.model.set_cost_function(make_cost<md::no_scaling_cost_h<cost_t>>(3.0, true));
    modelstack_t stack = make_stack({a.model});
    // A model without data or cost function stands in the list too, and the reset has to pass over
    // it without failing.
    stack.add(optional_data_model(identity(variable_t("x")), data_t(), cost_t()));
    EXPECT_EQ(a.model.evaluate_cost(false, true), 3.0);
    a.touch();
    EXPECT_NE(a.model.evaluate_cost(false, true), 3.0);
    stack.visit_models(md::reset_model_cost);
    EXPECT_EQ(a.model.evaluate_cost(false, true), 3.0);
}

TEST(modelstack, visits_reach_every_model_in_order) {
    offset_model a({1}), b({2});
    modelstack_t stack = make_stack({a.model, b.model});
    std::vector<std::uint64_t> seen;
    stack.visit_models([&](model_t& m) { seen.push_back(m.get_hash_int()); });
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{a.model.get_hash_int(), b.model.get_hash_int()}));
    // An empty std::function throws when it is called, which happens at the first model. The empty
    // stack in the next line never calls it and so does not throw.
    EXPECT_THROW(stack.visit_models({}), std::bad_function_call);
    make_stack().visit_models({});
    stack.evaluate_cost(false, false);
    stack.store_results();
    EXPECT_EQ(as_vector(a.model.get_stored_residuals()), std::vector<double>{1});
    // Both parameters are named "b" but are separate objects, so both are listed.
    EXPECT_EQ(stack.get_parameters().size(), 2u);
}

class modelstack_records : public registered_test {};

TEST_F(modelstack_records, a_loaded_stack_evaluates_as_its_source_and_reaches_its_models) {
    offset_model three({1, 1, 1, 0, 0, 0}), four({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    modelstack_t stack = make_stack({three.model, four.model, three.model});
    const std::string bytes = saved(stack);
    modelstack_t back = archive_bytes::loaded<modelstack_t>(bytes);
    ASSERT_EQ(back.get_size(), 3u);
    // The first and third places held one model when saved, and they share one again after loading
    // instead of becoming two copies.
    EXPECT_EQ(back.get_model(0).get_hash_int(), back.get_model(2).get_hash_int());
    EXPECT_EQ(saved(back), bytes);
    // The repeated model counts at each of its places: 0.6 + 0.4 + 0.6 = 1.6.
    EXPECT_DOUBLE_EQ(back.evaluate_cost(true, false), 1.6);
    event_count_t values(back, ulvane::core::value_changed_event);
    std::vector<parameter_t> parameters = back.get_parameters();
    // The repeated model adds its parameter only once, so three places give two parameters.
    ASSERT_EQ(parameters.size(), 2u);
    // The change goes through a parameter of the loaded stack, so the event proves that loading
    // has restored the subscriptions.
    parameters[1].getp()->set_value(1.0, false, false);
    EXPECT_EQ(values.count, 1);
    // clone() returns a raw pointer that the caller owns. The copied stack lists models with the
    // same hashes as its source.
    std::unique_ptr<modelstack_t> copy(back.clone());
    EXPECT_EQ(copy->get_model(1).get_hash_int(), back.get_model(1).get_hash_int());
}

}  // namespace
