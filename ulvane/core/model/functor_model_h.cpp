/*
 * Decides what each of the two functor models accepts and what it does without data, leaving the
 * evaluation itself to the base class. The strict model checks every handle it is given and always
 * compares with data. The other falls back to a simulation when no points are kept. In both,
 * checks come before a handle is replaced, so a throwing setter leaves the old handle, its
 * subscription and the results in place.
 */
#include "ulvane/core/model/functor_model_h.h"

#include <stdexcept>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::model {

namespace {

void require_functor(const functor_t<double>& functor) {
    if (functor.empty()) throw_ulvane_exc("model: functor is empty");
}

}  // namespace

template <class M, class D>
functor_model_h<M, D>::functor_model_h(functor_t<double> functor, D data, cost_t cost)
    : abc_functor_model_h<M, D>(std::move(functor), std::move(data), std::move(cost)) {
    // The arguments have been moved into the base by now, so the checks read the members. The
    // functor goes first because check_data compares the data set with its variable count.
    require_functor(this->get_functor());
    if (this->get_cost_function().empty()) throw_ulvane_exc("model: cost function is empty");
    check_data(this->get_data());
    this->resize_results();
}

template <class M, class D>
void functor_model_h<M, D>::check_data(const D& data) const {
    if (data.empty()) return;
    this->check_domain(data);
    if (data.count_points() == 0) throw_ulvane_exc("model: empty data is not allowed");
}

template <class M, class D>
void functor_model_h<M, D>::throw_missing_data() const {
    throw std::runtime_error("model: non-empty data is required for cost evaluation");
}

template <class M, class D>
double functor_model_h<M, D>::evaluate_cost_at(const array_t<double>& coordinates, bool per_dof, bool scaled) {
    if (!this->has_points()) throw_missing_data();
    return this->evaluate_at_data_points(coordinates, per_dof, scaled);
}

template <class M, class D>
void functor_model_h<M, D>::set_data(D data) {
    check_data(data);
    this->replace_member(this->get_data(), std::move(data), true);
}

template <class M, class D>
void functor_model_h<M, D>::set_cost_function(cost_t cost) {
    if (cost.empty()) throw_ulvane_exc("model: cost function is empty");
    // The point count does not depend on the cost function; resizing here zeroes the results
    // computed with the old one.
    this->replace_member(this->get_cost_function(), std::move(cost), true);
}

template <class M, class D>
optional_data_functor_model_h<M, D>::optional_data_functor_model_h(functor_t<double> functor, D data, cost_t cost)
    : abc_functor_model_h<M, D>(std::move(functor), std::move(data), std::move(cost)) {
    require_functor(this->get_functor());
    // A data set without points skips the domain check, and an empty cost handle is not refused
    // until a cost is evaluated against data.
    if (this->has_points()) this->check_domain(this->get_data());
    this->resize_results();
}

template <class M, class D>
void optional_data_functor_model_h<M, D>::throw_missing_data() const {
    // Reached from evaluate_cost, which has no coordinates of its own to simulate at when the data
    // set offers none.
    throw std::runtime_error("model: coordinates are required for simulation-only evaluation");
}

template <class M, class D>
double optional_data_functor_model_h<M, D>::evaluate_cost_at(const array_t<double>& coordinates, bool per_dof,
                                                             bool scaled) {
    if (coordinates.empty()) throw_ulvane_exc("model: coordinates are required for simulation-only evaluation");
    // Only this branch needs a cost function; the simulation below never asks for one.
    if (this->has_points()) return this->evaluate_at_data_points(coordinates, per_dof, scaled);
    return this->simulate(coordinates);
}

template <class M, class D>
void optional_data_functor_model_h<M, D>::set_data(D data) {
    if (!data.empty() && data.count_points() > 0) this->check_domain(data);
    this->replace_member(this->get_data(), std::move(data), true);
}

template <class M, class D>
void optional_data_functor_model_h<M, D>::set_cost_function(cost_t cost) {
    this->replace_member(this->get_cost_function(), std::move(cost), false);
}

template class functor_model_h<model_t, data_t>;
template class optional_data_functor_model_h<model_t, data_t>;

}  // namespace ulvane::core::model
