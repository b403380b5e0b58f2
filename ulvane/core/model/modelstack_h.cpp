/*
 * Makes a list of models answer as one: costs and point counts are summed, and the remaining
 * operations go to each model in list order. The loops have no rollback, so an exception from one
 * model leaves the earlier ones already processed and the later ones untouched.
 */
#include "ulvane/core/model/modelstack_h.h"

#include <stdexcept>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::core::model {

template <class S>
modelstack_h<S>::modelstack_h(std::vector<model_t> models) : m_models(std::move(models)) {
    // A throw here abandons the construction, so no stack comes into being with an unchecked
    // entry.
    for (const model_t& model : m_models) edits::check_entry(model);
}

template <class S>
modelstack_h<S>::modelstack_h(const modelstack_h& other) : edits(other) {
    // Fills m_models by the share rule in `members`: the copy has its own list, but the entries
    // refer to the same models.
    core::copy_members(*this, other);
}

template <class S>
modelstack_h<S>::~modelstack_h() = default;

template <class S>
modelstack_h<S>* modelstack_h<S>::clone() const {
    return new modelstack_h(*this);
}

template <class S>
void modelstack_h<S>::index_error() {
    throw std::out_of_range("invalid vector subscript");
}

template <class S>
double modelstack_h<S>::evaluate_cost(bool per_dof, bool scaled) {
    double cost = 0.0;
    // Costs of 1.2 and 0.8 give 2.0, not a mean; an empty stack gives 0.
    for (model_t& model : m_models) cost += model.evaluate_cost(per_dof, scaled);
    return cost;
}

template <class S>
std::size_t modelstack_h<S>::count_points() const {
    std::size_t points = 0;
    for (const model_t& model : m_models) points += model.count_points();
    return points;
}

template <class S>
model_t modelstack_h<S>::get_model(std::size_t index) const {
    return this->at(index);
}

template <class S>
void modelstack_h<S>::visit_models(std::function<void(model_t&)> visitor) {
    // The visitor receives the stored handle itself, so replacing it would bypass the checks of
    // the list edits. Adding or removing models from inside a visitor would invalidate this loop's
    // iterators.
    for (model_t& model : m_models) visitor(model);
}

template <class S>
void modelstack_h<S>::cancel() {
    for (model_t& model : m_models) model.cancel();
}

template <class S>
void modelstack_h<S>::clear_cancel() {
    for (model_t& model : m_models) model.clear_cancel();
}

template <class S>
void modelstack_h<S>::store_results() {
    for (model_t& model : m_models) model.store_result();
}

template class modelstack_h<modelstack_t>;

}  // namespace ulvane::core::model

// Stands outside the namespace above because an explicit instantiation must appear in a namespace
// enclosing the template, here ulvane::core.
template class ulvane::core::member_handler_h<ulvane::core::model::modelstack_h<ulvane::core::modelstack_t>,
                                              ulvane::core::model::abc_modelstack_i>;
