#pragma once

// Builders of fitting objects from plain numbers, shared by the model and optimiser tests and the
// archive fuzz target's corpus: arrays and in-memory data sets, free parameters, the line functor
// x * a + b, cost functions of each scaling and the two functor models.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/abc_cost_h.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"

namespace fit_models {

using ulvane::core::array_t;
using ulvane::core::cost_t;
using ulvane::core::data_t;
using ulvane::core::model_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;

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

}  // namespace fit_models
