/*
 * Forwards each cost operation from the handle to the implementation it holds, and adds one
 * overload that takes a data set in place of separate arrays. The handle does no arithmetic and
 * keeps no result: the cost is returned and the residuals go into the caller's array.
 */
#include "ulvane/core/model/cost_t.h"

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::core {

void cost_t::reset() { getp()->reset(); }

std::string cost_t::get_scaling_name() const { return getp()->get_scaling_name(); }

double cost_t::evaluate(const array_t<double>& coordinates, const array_t<double>& values,
                        const array_t<double>& errors, const array_t<double>& model_values,
                        array_t<double>& residuals) {
    return getp()->evaluate(coordinates, values, errors, model_values, residuals);
}

double cost_t::evaluate_weighted(const array_t<double>& coordinates, const array_t<double>& values,
                                 const array_t<double>& errors, const array_t<double>& model_values,
                                 array_t<double>& residuals) {
    return getp()->evaluate_weighted(coordinates, values, errors, model_values, residuals);
}

// The implementation is fetched first, so an empty cost handle raises before the data set is
// touched. All three arrays are the masked ones, which keeps them matched point by point.
double cost_t::evaluate(const data_t& data, const array_t<double>& model_values, array_t<double>& residuals,
                        bool scaled) {
    model::abc_cost_i* cost = getp();
    const array_t<double>& errors = data.get_masked_errors();
    const array_t<double>& values = data.get_masked_values();
    const array_t<double>& coordinates = data.get_masked_coordinates();
    return scaled ? cost->evaluate(coordinates, values, errors, model_values, residuals)
                  : cost->evaluate_weighted(coordinates, values, errors, model_values, residuals);
}

}  // namespace ulvane::core

ULVANE_HANDLE_DEFINITIONS(ulvane::core::cost_t, ulvane::core::model::abc_cost_i, CONSTRAINED, ALLOW, save_cost_t,
                          load_cost_t)
