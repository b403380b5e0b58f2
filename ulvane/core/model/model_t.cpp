/*
 * Forwards every model operation to the implementation behind getp(), so the handle adds no model
 * state of its own and two handles on one implementation see the same data and results. Handles
 * taken by value are moved onward rather than copied again.
 */
#include "ulvane/core/model/model_t.h"

#include <utility>

#include "ulvane/core/entities/handle_definitions.h"
#include "ulvane/core/functor/functor_t.h"

namespace ulvane::core {

double model_t::evaluate_cost_at(const array_t<double>& coordinates, bool per_dof, bool scaled) {
    return getp()->evaluate_cost_at(coordinates, per_dof, scaled);
}
double model_t::evaluate_cost(bool per_dof, bool scaled) { return getp()->evaluate_cost(per_dof, scaled); }
// The reference comes straight from the implementation, so assigning through it bypasses set_data
// and whatever that does besides storing. The same holds for the cost function and the functor
// below.
data_t& model_t::get_data() { return getp()->get_data(); }
void model_t::set_data(data_t data) { getp()->set_data(std::move(data)); }
// No copy is made here: a caller that needs these values beyond the next evaluation has to copy
// them.
const array_t<double>& model_t::get_model_values() const { return getp()->get_model_values(); }
const array_t<double>& model_t::get_residuals() const { return getp()->get_residuals(); }
std::size_t model_t::count_points() const { return getp()->count_points(); }
cost_t& model_t::get_cost_function() { return getp()->get_cost_function(); }
functor_t<double>& model_t::get_functor() { return getp()->get_functor(); }
void model_t::set_cost_function(cost_t cost) { getp()->set_cost_function(std::move(cost)); }
void model_t::set_functor(functor_t<double> functor) { getp()->set_functor(std::move(functor)); }
void model_t::cancel() { getp()->cancel(); }
void model_t::clear_cancel() { getp()->clear_cancel(); }
void model_t::store_result() { getp()->store_result(); }
const array_t<double>& model_t::get_stored_model_values() const { return getp()->get_stored_model_values(); }
const array_t<double>& model_t::get_stored_residuals() const { return getp()->get_stored_residuals(); }

}  // namespace ulvane::core

ULVANE_HANDLE_DEFINITIONS(ulvane::core::model_t, ulvane::core::model::abc_model_i, CONSTRAINED, ALLOW, save_model_t,
                          load_model_t)
