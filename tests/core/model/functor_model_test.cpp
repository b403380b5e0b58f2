// The two functor models: evaluation against data and as a simulation, degrees of freedom, the
// setters' checks and events, copies, results and records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/model/model_fixture.h"
#include "support/archive_bytes.h"
#include "support/dynamic_type.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/model/functor_model_h.h"

namespace {

using namespace model_fixture;
namespace md = ulvane::core::model;

// x * a + b with a = 2, b = 1 over a data set of its own; the values are the line plus `offsets`.
struct line_case {
    variable_t x{"x"};
    parameter_t a = free_parameter("a", 2.0);
    parameter_t b = free_parameter("b", 1.0);
    // Built from the three members above, which must therefore be declared before it. The functor
    // keeps reading a and b, so tests move the line by setting those parameters.
    real_t f = line(x, a, b);

    // Point i lies at x = i / 2 and its value is 2x + 1 plus the offset. While a = 2 and b = 1,
    // the residual with unit errors is therefore the offset itself. The line is written out in
    // numbers, so later changes of a and b do not move the data.
    data_t data(const std::vector<double>& offsets, const std::vector<double>& errors = {}) const {
        std::vector<double> xs, values;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            xs.push_back(0.5 * static_cast<double>(i));
            values.push_back(2.0 * xs.back() + 1.0 + offsets[i]);
        }
        // Without errors given, each point gets 1, which leaves the residuals undivided. The last
        // argument is the number of coordinates per point.
        return make_data(xs, values, errors.empty() ? std::vector<double>(offsets.size(), 1.0) : errors, 1);
    }
};

TEST(functor_models, the_cost_is_that_of_the_residuals_data_minus_model) {
    line_case c;
    for (model_t model : {fitting_model(c.f, c.data({1, -2, 0.5}), plain_cost(3.0)),
                          optional_data_model(c.f, c.data({1, -2, 0.5}), plain_cost(3.0))}) {
        // The offsets are the residuals, so the cost is 3 * 5.25 = 15.75. The weight is also in
        // the stored residuals, as its root.
        EXPECT_DOUBLE_EQ(model.evaluate_cost(false, true), 3.0 * (1 + 4 + 0.25));
        EXPECT_EQ(as_vector(model.get_model_values()), (std::vector<double>{1.0, 2.0, 3.0}));
        const std::vector<double> residuals = as_vector(model.get_residuals());
        ASSERT_EQ(residuals.size(), 3u);
        EXPECT_DOUBLE_EQ(residuals[1], -2.0 * std::sqrt(3.0));
        // At other coordinates the functor moves while the data stay.
        EXPECT_DOUBLE_EQ(model.evaluate_cost_at(numbers({0.0, 1.0, 1.0}), false, false), 3.0 * (1 + 9 + 0.25));
        // The second coordinate went from 0.5 to 1, so the model gives 3 there. The data value is
        // still 2 - 2 = 0, which makes the residual -3 and its square 9.
        EXPECT_EQ(as_vector(model.get_model_values()), (std::vector<double>{1.0, 3.0, 3.0}));
    }
}

// The mask keeps 1, 0.5 and 3 of the offsets, then all four again: the result arrays, sized to
// the four points at the making, follow the count of kept points.
TEST(functor_models, the_result_arrays_follow_the_count_of_kept_points) {
    line_case c;
    const data_t data = c.data({1, -2, 0.5, 3});
    for (model_t model : {fitting_model(c.f, data, plain_cost()), optional_data_model(c.f, data, plain_cost())}) {
        // The mask is set on the data set after the model was made and without telling the model,
        // which has to notice the new count at its next evaluation.
        model.get_data().set_mask(array_t<bool>::make_from_vector({true, false, true, true}));
        EXPECT_DOUBLE_EQ(model.evaluate_cost(false, false), 1 + 0.25 + 9);
        EXPECT_EQ(as_vector(model.get_model_values()), (std::vector<double>{1.0, 3.0, 4.0}));
        EXPECT_EQ(as_vector(model.get_residuals()), (std::vector<double>{1.0, 0.5, 3.0}));
        // Both models of the loop were made on the same data set, so this also gives the second
        // one its four points back.
        model.get_data().reset_mask();
        EXPECT_DOUBLE_EQ(model.evaluate_cost_at(numbers({0.0, 0.5, 1.0, 1.5}), false, false), 1 + 4 + 0.25 + 9);
        EXPECT_EQ(model.get_residuals().size(), 4u);
    }
}

// Ten points, free a, b and c (a standing in the functor twice) and a fixed d: 10 - 3.
TEST(functor_models, per_dof_divides_by_points_minus_distinct_free_parameters) {
    line_case c;
    // The free c and the fixed d are both 0 and do not change the curve; they only matter for the
    // count of parameters.
    parameter_t extra = free_parameter("c", 0.0);
    parameter_t fixed = free_parameter("d", 0.0, true);
    const real_t f = plus(plus(plus(c.f, extra), fixed), times(identity(c.x), c.a));
    model_t model = fitting_model(f, c.data({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), plain_cost());
    const double raw = model.evaluate_cost(false, false);
    // Counting a twice, or counting the fixed d, would divide by 6 instead of 7. Both sides divide
    // the same raw cost, so its value is of no importance and the comparison can be exact.
    EXPECT_EQ(model.evaluate_cost(true, false), raw / 7.0);
    EXPECT_EQ(model.evaluate_cost(true, true), raw / 7.0);
    // Passing the data's own coordinates must give the same cost and the same divisor as the
    // evaluation without coordinates.
    EXPECT_EQ(model.evaluate_cost_at(model.get_data().get_masked_coordinates(), true, false), raw / 7.0);
}

TEST(functor_models, degrees_of_freedom_that_are_not_positive_are_refused) {
    line_case c;
    model_t two = fitting_model(c.f, c.data({1, 2}), plain_cost());
    EXPECT_EQ(error_of([&] { two.evaluate_cost(true, true); }),
              "model: degrees of freedom must be positive, got 0 (2 points, 2 free parameters)");
    // One point less two parameters must be reported as -1. An unsigned difference would wrap
    // round to a huge positive number and pass the check.
    model_t one = fitting_model(c.f, c.data({1}), plain_cost());
    EXPECT_EQ(error_of([&] { one.evaluate_cost_at(numbers({0.0}), true, false); }),
              "model: degrees of freedom must be positive, got -1 (1 points, 2 free parameters)");
    // Without the division per degree of freedom, a single point is enough for a cost.
    EXPECT_DOUBLE_EQ(one.evaluate_cost(false, true), 1.0);
}

TEST(functor_models, the_fitting_model_needs_data_with_points) {
    line_case c;
    // An empty data handle is accepted when the model is made, and the refusal comes at
    // evaluation. The setter is stricter and turns away a data set without points at once. An
    // empty functor or cost function is refused in both places.
    model_t model = fitting_model(c.f, data_t(), plain_cost());
    EXPECT_EQ(model.count_points(), 0u);
    EXPECT_TRUE(model.get_model_values().empty() && model.get_residuals().empty());
    const char* message = "model: non-empty data is required for cost evaluation";
    EXPECT_EQ(error_of<std::runtime_error>([&] { model.evaluate_cost(false, true); }), message);
    EXPECT_EQ(error_of<std::runtime_error>([&] { model.evaluate_cost_at(numbers({1}), false, true); }), message);
    EXPECT_EQ(error_of([&] { model.set_data(make_data({}, {}, {}, 1)); }), "model: empty data is not allowed");
    EXPECT_EQ(error_of([&] { model.set_cost_function(cost_t()); }), "model: cost function is empty");
    EXPECT_EQ(error_of([&] { model.set_functor(real_t()); }), "model: functor is empty");
    EXPECT_EQ(error_of([&] { fitting_model(c.f, c.data({1}), cost_t()); }), "model: cost function is empty");
    EXPECT_EQ(error_of([&] { fitting_model(real_t(), c.data({1}), plain_cost()); }), "model: functor is empty");
}

TEST(functor_models, a_data_set_of_another_domain_size_is_refused_and_the_old_one_kept) {
    line_case c;
    const data_t old = c.data({1, 2});
    for (model_t model : {fitting_model(c.f, old, plain_cost()), optional_data_model(c.f, old, plain_cost())}) {
        // Two points of two coordinates each, against a functor of the single variable x.
        const data_t plane = make_data({1, 2, 3, 4}, {1, 2}, {1, 1}, 2);
        EXPECT_EQ(error_of([&] { model.set_data(plane); }), "model: domain size mismatch between functor and data");
        // The hash tells whether the handle still refers to the same data set. It must do so after
        // the refusal, so the check has to come before the member is replaced.
        EXPECT_EQ(model.get_data().get_hash_int(), old.get_hash_int());
        EXPECT_EQ(model.get_model_values().size(), 2u);
    }
    // The same mismatch is refused when the model is made, not only in the setter.
    EXPECT_EQ(error_of([&] {
                  fitting_model(c.f, make_data({1, 2}, {1}, {1}, 2), plain_cost());
              }),
              "model: domain size mismatch between functor and data");
}

// A functor of x and y, 2x + y, without data.
TEST(functor_models, without_data_the_optional_model_simulates_at_the_callers_coordinates) {
    variable_t x("x"), y("y");
    model_t model =
        optional_data_model(plus(times(identity(x), free_parameter("a", 2.0)), identity(y)), data_t(), cost_t());
    // The coordinates are read in pairs, x then y: (1, 10) gives 2 * 1 + 10 = 12. With no data
    // there is nothing to compare with, so the cost is 0 even when asked for per degree of
    // freedom, and the missing cost function does not matter.
    EXPECT_EQ(model.evaluate_cost_at(numbers({1, 10, 2, 20, 3, 30}), true, true), 0.0);
    EXPECT_EQ(as_vector(model.get_model_values()), (std::vector<double>{12, 24, 36}));
    EXPECT_TRUE(model.get_residuals().empty());
    // Five coordinates cannot be split into pairs.
    EXPECT_EQ(error_of([&] {
                  model.evaluate_cost_at(numbers({1, 2, 3, 4, 5}), false, true);
              }),
              "model: coordinates length must be a multiple of the functor variable count");
    EXPECT_EQ(error_of([&] { model.evaluate_cost_at(array_t<double>(), false, true); }),
              "model: coordinates are required for simulation-only evaluation");
    // This call takes no coordinates, and without data there are none to fall back on, so it must
    // fail. The error is a std::runtime_error here.
    EXPECT_EQ(error_of<std::runtime_error>([&] { model.evaluate_cost(false, true); }),
              "model: coordinates are required for simulation-only evaluation");
    // A data set without points is accepted whatever its domain size.
    model.set_data(make_data({}, {}, {}, 5));
    // With no points in it, the data set leaves the model in simulation: the next call again takes
    // the caller's coordinates and returns 0.
    EXPECT_EQ(model.count_points(), 0u);
    EXPECT_EQ(model.evaluate_cost_at(numbers({1, 1}), false, true), 0.0);
}

TEST(functor_models, with_data_but_no_cost_function_the_optional_model_refuses_a_cost) {
    line_case c;
    // The model can be made without a cost function; only an evaluation against data needs one.
    // Once it is set, the offsets 1 and 2 give 1 + 4 = 5.
    model_t model = optional_data_model(c.f, c.data({1, 2}), cost_t());
    EXPECT_EQ(error_of([&] { model.evaluate_cost(false, true); }), "model: cost function is empty");
    model.set_cost_function(plain_cost());
    EXPECT_DOUBLE_EQ(model.evaluate_cost(false, true), 5.0);
}

// The factory's instances have empty members; the setters fill them.
TEST(functor_models, a_default_made_model_is_filled_by_its_setters) {
    line_case c;
    // The handle takes over the object from the unique_ptr. Made without arguments, the model
    // holds no functor, data or cost function yet.
    model_t fitting(std::make_unique<md::functor_model_h<model_t, data_t>>());
    model_t optional(std::make_unique<md::optional_data_functor_model_h<model_t, data_t>>());
    for (model_t* model : {&fitting, &optional}) {
        // A call that needs the functor has to report that it is absent rather than reach through
        // an empty handle.
        EXPECT_EQ(error_of([&] { model->cancel(); }), "model: functor is empty");
        model->set_functor(c.f);
        model->set_cost_function(plain_cost());
        model->set_data(c.data({1, 2, 2}));
        // The squares 1 + 4 + 4 are divided by 3 points less 2 free parameters, that is by 1.
        EXPECT_DOUBLE_EQ(model->evaluate_cost(true, true), 9.0);
    }
}

TEST(functor_models, a_clone_shares_the_members_and_has_result_arrays_of_its_own) {
    line_case c;
    for (model_t model :
         {fitting_model(c.f, c.data({1, 2}), plain_cost()), optional_data_model(c.f, c.data({1, 2}), plain_cost())}) {
        model.evaluate_cost(false, true);
        const std::vector<double> values = as_vector(model.get_model_values());
        // Stored before cloning, so that the empty stored results of the clone show that they are
        // not carried over.
        model.store_result();
        std::unique_ptr<model_t> copy(model.clone());
        EXPECT_EQ(copy->get_functor().get_hash_int(), model.get_functor().get_hash_int());
        EXPECT_EQ(copy->get_data().get_hash_int(), model.get_data().get_hash_int());
        EXPECT_TRUE(copy->get_stored_model_values().empty());
        EXPECT_NE(copy->get_model_values().data(), model.get_model_values().data());
        // The functor is shared, so the new slope applies to both models. Only the clone is
        // evaluated with it, and the values of the source must stay as they were.
        c.a.getp()->set_value(5.0, false, false);
        copy->evaluate_cost(false, true);
        EXPECT_EQ(as_vector(model.get_model_values()), values);
        // The second model of the loop uses the same parameter. Left at 5, it would be evaluated
        // with that slope from the start, and the clone's later evaluation would give no different
        // values to tell the arrays apart.
        c.a.getp()->set_value(2.0, false, false);
    }
}

TEST(functor_models, stored_results_are_independent_of_later_evaluations) {
    line_case c;
    model_t model = fitting_model(c.f, c.data({1, 2}), plain_cost());
    model.evaluate_cost(false, true);
    model.store_result();
    const std::vector<double> values = as_vector(model.get_model_values());
    const std::vector<double> residuals = as_vector(model.get_residuals());
    // Raises the line by 3, so the current values go from 1 and 2 to 4 and 5. The stored ones must
    // keep the earlier numbers, which they could not if they shared memory with the current
    // arrays.
    c.b.getp()->set_value(4.0, false, false);
    model.evaluate_cost(false, true);
    EXPECT_NE(as_vector(model.get_model_values()), values);
    EXPECT_EQ(as_vector(model.get_stored_model_values()), values);
    EXPECT_EQ(as_vector(model.get_stored_residuals()), residuals);
}

TEST(functor_models, changes_of_the_members_reach_the_models_subscribers) {
    line_case c;
    model_t model = fitting_model(c.f, c.data({1, 2}), plain_cost());
    event_count_t values(model, ulvane::core::value_changed_event);
    c.a.getp()->set_value(3.0, false, false);
    // The event starts at a parameter and has to pass through the functor to the model, arriving
    // once.
    EXPECT_EQ(values.count, 1);
    // A replaced functor no longer reaches the model; the new one does.
    line_case other;
    event_count_t states(model, ulvane::core::state_changed_event);
    model.set_functor(other.f);
    // Replacing the functor is itself reported, as one change of state.
    EXPECT_EQ(states.count, 1);
    c.a.getp()->set_value(4.0, false, false);
    // The count stays at 1 although a still belongs to a living functor: the model must have
    // dropped its subscription to the old one when the new one was set.
    EXPECT_EQ(values.count, 1);
    other.b.getp()->set_value(4.0, false, false);
    EXPECT_EQ(values.count, 2);
}

// 4 threads over 10^5 points: the functor base splits the points into chunks on worker copies.
TEST(functor_models, a_large_evaluation_runs_in_parallel_and_equals_the_serial_one) {
    line_case c;
    const std::size_t n = 100000;
    std::vector<double> xs(n), values(n), errors(n, 0.5);
    for (std::size_t i = 0; i < n; ++i) xs[i] = 1e-3 * static_cast<double>(i), values[i] = std::sin(xs[i]);
    model_t model = fitting_model(c.f, make_data(xs, values, errors, 1), plain_cost());
    // The thread count belongs to the functor, not to the model. The cast reaches the functor
    // object that the model shares, so the setting works although the model was made before it.
    auto& base = dynamic_cast<ulvane::core::functor::abc_functor_h<real_t>&>(*c.f.getp());
    base.set_num_threads(4);
    const double parallel_cost = model.evaluate_cost(false, true);
    // Shows that the evaluation really was split; otherwise the comparison below would set two
    // serial runs side by side.
    EXPECT_EQ(base.worker_copies().size(), 4u);
    const std::vector<double> parallel = as_vector(model.get_model_values());
    base.set_num_threads(1);
    // No tolerance is allowed: the cost may not depend on how many threads worked out the values.
    EXPECT_EQ(model.evaluate_cost(false, true), parallel_cost);
    ASSERT_EQ(model.get_model_values().size(), n);
    // Compares the bytes, which is stricter than comparing numbers: 0 and -0 would count as
    // different.
    EXPECT_EQ(std::memcmp(parallel.data(), model.get_model_values().data(), n * sizeof(double)), 0);
    // Agreement alone would also hold if both runs were wrong in the same way. Eleven points, from
    // index 0 to 99730, are therefore checked against the line itself.
    for (std::size_t i = 0; i < n; i += 9973) EXPECT_DOUBLE_EQ(parallel[i], xs[i] * 2.0 + 1.0);
}

class functor_model_records : public registered_test {};

// The result arrays are written before any evaluation too: they hold zeros, not what their
// allocation held.
TEST_F(functor_model_records, a_model_not_yet_evaluated_writes_zeros_as_its_results) {
    line_case c;
    model_t model = fitting_model(c.f, c.data({1, 2, 4}), plain_cost());
    // One entry for each of the three points is there from the making on, before any evaluation.
    EXPECT_EQ(as_vector(model.get_model_values()), std::vector<double>(3, 0.0));
    EXPECT_EQ(as_vector(model.get_residuals()), std::vector<double>(3, 0.0));
    const std::string bytes = saved(model);
    EXPECT_EQ(saved(archive_bytes::loaded<model_t>(bytes)), bytes);
}

TEST_F(functor_model_records, a_loaded_model_evaluates_as_its_source_and_writes_the_same_bytes) {
    line_case c;
    for (model_t model : {fitting_model(c.f, c.data({1, 2, 4}), plain_cost(2.0)),
                          optional_data_model(c.f, c.data({1, 2, 4}), plain_cost(2.0))}) {
        // Evaluated before saving, so that the record holds real results and not the initial
        // zeros.
        model.evaluate_cost(false, true);
        const std::string bytes = saved(model);
        model_t back = archive_bytes::loaded<model_t>(bytes);
        // The handle type is the same for both models, so the class behind it has to be compared
        // to see that the right one was restored.
        EXPECT_EQ(ulvane::test::dynamic_type(back.getp()), ulvane::test::dynamic_type(model.getp()));
        EXPECT_EQ(as_vector(back.get_model_values()), as_vector(model.get_model_values()));
        EXPECT_EQ(saved(back), bytes);
        EXPECT_EQ(back.evaluate_cost(false, true), model.evaluate_cost(false, true));
        // The loaded model is subscribed to its loaded members.
        event_count_t values(back, ulvane::core::value_changed_event);
        std::vector<parameter_t> parameters = back.get_parameters();
        // The test has to stop here on a wrong count, since front() of an empty vector is
        // undefined.
        ASSERT_EQ(parameters.size(), 2u);
        // These parameters come from the loaded functor and are separate from a and b of the line
        // above, so the event can only arrive over subscriptions made while loading.
        parameters.front().getp()->set_value(7.0, false, false);
        EXPECT_EQ(values.count, 1);
    }
}

// The record: the class version, that of abc_model_i and (first setting) that of setting_t, the
// entity part, the functor, data set and cost function records, then the model values and the
// residuals as arrays (three u64 header fields and the doubles each).
TEST_F(functor_model_records, the_record_holds_the_members_in_order_and_ends_with_the_results) {
    line_case c;
    model_t model = fitting_model(c.f, c.data({1, 2, 4}), plain_cost());
    model.evaluate_cost(false, true);
    const std::string bytes = saved(model);
    const auto after = [&](const std::string& text, std::size_t from = 0) {
        const std::size_t at = bytes.find(text, from);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? bytes.size() : at + text.size();
    };
    const std::size_t start = after("functor_model_handler");
    // Three versions of 4 bytes each, all zero.
    EXPECT_EQ(bytes.substr(start, 12), std::string(12, '\0'));
    std::size_t at = start;
    // Each search starts behind the previous match, so the names must occur in this order. The
    // functor is found under the name of its outermost step, the addition of the parameter b.
    for (const char* name : {"Name", "Notes", "plus_functor_par_handler", "data_handler", "no_scaling_cost_handler"})
        at = after(name, at);
    // The expected end of the record is put together by hand: for each of the two arrays 24 bytes
    // of header and 24 bytes of doubles, 96 bytes in all.
    archive_bytes::bytes_t tail;
    for (const array_t<double>* array : {&model.get_model_values(), &model.get_residuals()}) {
        for (std::uint64_t field : {std::uint64_t{3}, std::uint64_t{1}, std::uint64_t{3}}) {
            const archive_bytes::bytes_t word = archive_bytes::u64(field);
            tail.insert(tail.end(), word.begin(), word.end());
        }
        // The doubles are taken as they lie in memory, so they must appear in the record bit for
        // bit.
        const auto* raw = reinterpret_cast<const unsigned char*>(array->data());
        tail.insert(tail.end(), raw, raw + 3 * sizeof(double));
    }
    // Guards the subtraction below, which is unsigned and would wrap round on a record shorter
    // than the tail.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(archive_bytes::hex(bytes.substr(bytes.size() - tail.size())),
              archive_bytes::hex(archive_bytes::as_string(tail)));
}

}  // namespace
