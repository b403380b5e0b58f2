/*
 * Turns plain numbers into the handles that a fit works on. Vectors become arrays and then a data
 * set, a variable and parameters become a functor tree, and a model takes the functor, the data
 * and a cost function together. Most builders take handles by value and move them into the new
 * object.
 */
#include "support/fit_models.h"

#include <algorithm>
#include <utility>

#include "ulvane/core/data/data_h.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/model/functor_model_h.h"
#include "ulvane/core/model/scaling_cost_h.h"

namespace fit_models {

namespace fn = ulvane::core::functor;
namespace md = ulvane::core::model;

// The explicit vector selects the other overload; passing values on as it is would call this one
// again without end.
array_t<double> numbers(std::initializer_list<double> values) { return numbers(std::vector<double>(values)); }

// The array gets its full size before the copy, which writes into existing elements. An empty
// vector gives an empty array.
array_t<double> numbers(const std::vector<double>& values) {
    array_t<double> array(values.size());
    std::copy(values.begin(), values.end(), array.begin());
    return array;
}

std::vector<double> as_vector(const array_t<double>& array) { return {array.begin(), array.end()}; }

// Coordinates are counted per number, not per point: three points with domain_size 2 need six
// coordinates but three values and three errors.
data_t make_data(const std::vector<double>& coordinates, const std::vector<double>& values,
                 const std::vector<double>& errors, std::size_t domain_size) {
    return data_t(std::make_unique<ulvane::core::data::data_h<data_t>>(numbers(coordinates), numbers(values),
                                                                       numbers(errors), domain_size));
}

// The flag is set in both cases, so the result does not depend on the state a new parameter starts
// in.
parameter_t free_parameter(const std::string& name, double value, bool fixed) {
    auto implementation = std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(name, value);
    parameter_t parameter = parameter_t::make_from_handler(std::move(implementation));
    parameter.getp()->set_fixed(fixed);
    return parameter;
}

real_t identity(const variable_t& x) { return real_t(std::make_unique<fn::identity_functor_h<real_t>>(x)); }

// The parameter handle is itself the right operand, with no functor wrapped around it, so the node
// type names parameter_t there.
real_t times(real_t f, parameter_t p) {
    return real_t(std::make_unique<fn::multiply_functor_h<real_t, real_t, parameter_t>>(std::move(f), std::move(p)));
}

real_t plus(real_t f, parameter_t p) {
    return real_t(std::make_unique<fn::plus_functor_h<real_t, real_t, parameter_t>>(std::move(f), std::move(p)));
}

real_t plus(real_t f, real_t g) {
    return real_t(std::make_unique<fn::plus_functor_h<real_t, real_t, real_t>>(std::move(f), std::move(g)));
}

// The product is the inner node and the sum the outer one: x = 3, a = 2 and b = 1 give 3 * 2 + 1 =
// 7.
real_t line(const variable_t& x, parameter_t a, parameter_t b) {
    return plus(times(identity(x), std::move(a)), std::move(b));
}

// Normalisation stays at make_cost's default, off.
cost_t plain_cost(double w) { return make_cost<md::no_scaling_cost_h<cost_t>>(w); }

model_t fitting_model(real_t functor, data_t data, cost_t cost) {
    return model_t(
        std::make_unique<md::functor_model_h<model_t, data_t>>(std::move(functor), std::move(data), std::move(cost)));
}

// Takes the same arguments as fitting_model and differs only in the model class it creates.
model_t optional_data_model(real_t functor, data_t data, cost_t cost) {
    return model_t(std::make_unique<md::optional_data_functor_model_h<model_t, data_t>>(
        std::move(functor), std::move(data), std::move(cost)));
}

}  // namespace fit_models
