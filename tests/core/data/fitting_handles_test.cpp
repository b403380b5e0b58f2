// What the fitting handles add to the common handles: the data set's variable count, the
// regressor's randomisation, the cost over a data set, copies, moves and clones.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data/data_fixture.h"
#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/regressor_t.h"
#include "ulvane/core/optimizer/optimizer_t.h"

namespace {

using namespace data_fixture;
using ulvane::core::parameter_t;
using ulvane::core::regressor_t;

// The parameter is free only if fixed is false; flag is the separate switch that the regressor's
// randomisation also looks at.
parameter_t free_parameter(double value, bool flag, bool fixed) {
    auto implementation = std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>("p", value);
    parameter_t parameter = parameter_t::make_from_handler(std::move(implementation));
    parameter.getp()->set_flag(flag);
    parameter.getp()->set_fixed(fixed);
    return parameter;
}

// A regressor over a list of parameters.
class test_regressor_h : public ulvane::core::regressor::abc_regressor_i {
public:
    explicit test_regressor_h(std::vector<parameter_t> parameters) : m_parameters(std::move(parameters)) {}
    // The copy holds handles to the same parameters, since copying a handle does not copy what it
    // refers to. The return is a raw pointer because an override can narrow its return type only
    // with a pointer or a reference.
    test_regressor_h* clone() const override { return new test_regressor_h(*this); }
    // The one way in which this class hands out its parameters, so a visit from outside reaches
    // them through here. The depth is passed on unchanged.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override {
        for (parameter_t& parameter : m_parameters) parameter.visit_entities(visitor, depth);
    }
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}

    std::vector<parameter_t> m_parameters;
};

// Sums what it is given, so that the test sees which arrays arrived where.
class test_cost_h : public ulvane::core::model::abc_cost_i {
public:
    test_cost_h* clone() const override { return new test_cost_h(*this); }
    double evaluate(const array_t<double>& x, const array_t<double>& y, const array_t<double>& e,
                    const array_t<double>& m, array_t<double>& r) override {
        // The added 1000 marks which of the two functions was called, as both otherwise give the
        // same sum.
        return 1000 + evaluate_weighted(x, y, e, m, r);
    }
    double evaluate_weighted(const array_t<double>& x, const array_t<double>& y, const array_t<double>& e,
                             const array_t<double>& m, array_t<double>& r) override {
        // The result array is replaced by one sized to y, so the caller may pass an empty one. The
        // loop reads x, e and m at the same index as y, so it needs one coordinate, one error and
        // one model value per point.
        r = array_t<double>(y.size());
        double sum = 0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            r[i] = (y[i] - m[i]) / e[i];
            sum += r[i] * r[i] + x[i];
        }
        return sum;
    }
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}
};

TEST(fitting_handles, a_data_set_has_as_many_variables_as_coordinate_columns) {
    EXPECT_EQ(make_data({1, 2, 3, 4, 5, 6}, {1, 2, 3}, {}, 2).count_variables(), 2u);
    // Without any points the count still comes from the domain size given at construction, while
    // an empty handle gives 0 and does not throw.
    EXPECT_EQ(make_data({}, {}, {}, 2).count_variables(), 2u);
    EXPECT_EQ(data_t().count_variables(), 0u);
}

TEST(fitting_handles, copies_share_clones_do_not_and_a_moved_from_handle_is_empty) {
    data_t data = make_data({1, 2}, {3, 4}, {}, 1);
    data_t copy = data;
    // The mask is set through the copy and seen through data, since both handles refer to one data
    // set. The clone has its own: resetting its mask brings back two points there and leaves data
    // at one.
    copy.set_mask(flags({false, true}));
    EXPECT_EQ(data.count_points(), 1u);
    const std::unique_ptr<data_t> clone(data.clone());
    clone->reset_mask();
    EXPECT_EQ(data.count_points(), 1u);
    EXPECT_EQ(clone->count_points(), 2u);
    data_t moved = std::move(data);
    EXPECT_TRUE(data.empty());
    // An empty handle still answers with an empty parameter list, but counting points needs a data
    // set and throws.
    EXPECT_TRUE(data.get_parameters().empty());
    EXPECT_THROW(data.count_points(), ulvane::ulvane_exc);
    EXPECT_EQ(moved.count_points(), 1u);
    // Cloning an empty handle gives a new empty handle, not a null pointer.
    EXPECT_TRUE(std::unique_ptr<data_t>(data_t().clone())->empty());
    EXPECT_THROW(ulvane::core::optimizer_t().get_cost(), ulvane::ulvane_exc);
}

TEST(fitting_handles, a_regressor_randomises_only_the_free_parameters_with_their_flag_set) {
    const struct {
        bool flag;
        bool fixed;
        bool changes;
    } cases[] = {{false, false, false}, {false, true, false}, {true, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        parameter_t parameter = free_parameter(0.5, c.flag, c.fixed);
        // Limits this wide make it very unlikely that a random draw lands on 0.5 again, so a
        // changed value can stand for a parameter that was drawn.
        parameter.getp()->set_limits(-1e6, 1e6);
        regressor_t regressor(std::make_unique<test_regressor_h>(std::vector<parameter_t>{parameter}));
        regressor.randomize_parameters();
        const double value = parameter.getp()->get_value();
        EXPECT_EQ(value != 0.5, c.changes) << c.flag << c.fixed;
        EXPECT_GE(value, -1e6);
        EXPECT_LE(value, 1e6);
        // Every other handle skips only the fixed parameters.
        regressor.constrained_entity_t::randomize_parameters();
        EXPECT_EQ(parameter.getp()->get_value() != value, !c.fixed) << c.flag << c.fixed;
    }
    // An empty regressor handle has nothing to randomise, and the call returns without throwing.
    regressor_t().randomize_parameters();
}

TEST(fitting_handles, a_cost_over_a_data_set_reads_its_masked_arrays) {
    data_t data = make_data({10, 20, 30}, {1, 2, 3}, {1, 2, 4}, 1);
    // The second point drops out, leaving x = 10, 30, y = 1, 3 and e = 1, 4. The model array
    // passed below therefore has two entries, one per kept point, not three.
    data.set_mask(flags({true, false, true}));
    ulvane::core::cost_t cost(std::make_unique<test_cost_h>());
    array_t<double> residuals;
    // (1 - 0)^2 / 1 + 10 and (3 - 1)^2 / 16 + 30
    EXPECT_DOUBLE_EQ(cost.evaluate(data, numbers({0, 1}), residuals, false), 41.25);
    EXPECT_EQ(as_vector(residuals), (std::vector<double>{1, 0.5}));
    // The last argument chooses the function: true calls evaluate with its extra 1000, false calls
    // evaluate_weighted.
    EXPECT_DOUBLE_EQ(cost.evaluate(data, numbers({0, 1}), residuals, true), 1041.25);
    // An empty data handle and an empty cost handle are both refused with the library's exception.
    EXPECT_THROW(cost.evaluate(data_t(), numbers({}), residuals, true), ulvane::ulvane_exc);
    EXPECT_THROW(ulvane::core::cost_t().evaluate(data, numbers({0, 1}), residuals, true), ulvane::ulvane_exc);
    // The test class sets no scaling name, so this is the default of the interface.
    EXPECT_EQ(cost.get_scaling_name(), "none");
}

}  // namespace
