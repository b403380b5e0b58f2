#pragma once

// Helpers of the model tests: arrays and data sets from plain numbers, free parameters, the
// line functor x * a + b, cost functions of each scaling, event counting and archive round trips.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "support/error_of.h"
#include "support/round_trip.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/abc_cost_h.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/model/scaling_cost_h.h"

namespace model_fixture {

using ulvane::core::array_t;
using ulvane::core::cost_t;
using ulvane::core::data_t;
using ulvane::core::functor_t;
using ulvane::core::model_t;
using ulvane::core::modelstack_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using real_t = functor_t<double>;

array_t<double> numbers(std::initializer_list<double> values);
array_t<double> numbers(const std::vector<double>& values);
std::vector<double> as_vector(const array_t<double>& array);

// An in-memory data set of `domain_size` coordinates per point.
data_t make_data(const std::vector<double>& coordinates, const std::vector<double>& values,
                 const std::vector<double>& errors, std::size_t domain_size);

parameter_t free_parameter(const std::string& name, double value, bool fixed = false);

real_t identity(const variable_t& x);
real_t times(real_t f, parameter_t p);
real_t plus(real_t f, parameter_t p);
real_t plus(real_t f, real_t g);
// x * a + b.
real_t line(const variable_t& x, parameter_t a, parameter_t b);

// A cost function of the scaling of H with weight w, normalisation and (where H has it) error
// weighting `mode`.
template <class H>
cost_t make_cost(double w, bool normalize = false, const std::string& mode = "data") {
    using namespace ulvane::core::model;
    if constexpr (H::scaling::error_weighting)
        return cost_t(std::make_unique<H>(make_weight_setting(w), make_normalize_setting(normalize),
                                          make_error_weighting_setting(mode)));
    else
        return cost_t(std::make_unique<H>(make_weight_setting(w), make_normalize_setting(normalize)));
}
cost_t plain_cost(double w = 1.0);

// Models of the two classes.
model_t fitting_model(real_t functor, data_t data, cost_t cost);
model_t optional_data_model(real_t functor, data_t data, cost_t cost);

// Counts one event of a handle.
struct event_count_t {
    event_count_t(const ulvane::core::event_dispatcher_interface_t& handle, int event);
    int count = 0;
    boost::signals2::scoped_connection connection;
};

using archive_bytes::saved;

// Registers every class once, so that records can be loaded.
class registered_test : public ::testing::Test {
protected:
    static void SetUpTestSuite();
};

}  // namespace model_fixture
