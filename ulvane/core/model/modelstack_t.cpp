/*
 * Passes each stack operation to the implementation behind getp(), which does the index checks,
 * refuses empty models and announces changes of the list. The handle itself only moves its
 * by-value arguments along.
 */
#include "ulvane/core/model/modelstack_t.h"

#include <utility>

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::core {

void modelstack_t::add(model_t model) { getp()->add(std::move(model)); }
void modelstack_t::replace(std::size_t index, model_t model) { getp()->replace(index, std::move(model)); }
std::size_t modelstack_t::get_size() const { return getp()->get_size(); }
void modelstack_t::remove(std::size_t index) { getp()->remove(index); }
void modelstack_t::clear() { getp()->clear(); }
double modelstack_t::evaluate_cost(bool per_dof, bool scaled) { return getp()->evaluate_cost(per_dof, scaled); }
std::size_t modelstack_t::count_points() const { return getp()->count_points(); }
// The result is a handle of its own, so it still refers to the model after the entry is replaced
// or removed.
model_t modelstack_t::get_model(std::size_t index) const { return getp()->get_model(index); }
// Moving the visitor spares a copy of its captured state; references it captured still point to
// the caller's variables.
void modelstack_t::visit_models(std::function<void(model_t&)> visitor) { getp()->visit_models(std::move(visitor)); }
void modelstack_t::cancel() { getp()->cancel(); }
void modelstack_t::clear_cancel() { getp()->clear_cancel(); }
void modelstack_t::store_results() { getp()->store_results(); }

}  // namespace ulvane::core

ULVANE_HANDLE_DEFINITIONS(ulvane::core::modelstack_t, ulvane::core::model::abc_modelstack_i, CONSTRAINED, ALLOW,
                          save_modelstack_t, load_modelstack_t)
