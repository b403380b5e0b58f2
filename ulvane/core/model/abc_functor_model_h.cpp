/*
 * Runs a functor over a set of points, hands its values to a cost function with the data set's
 * kept values and errors, and returns the cost. Fitting and simulation write into the same two
 * result arrays, so each run replaces the last one's results until store_result copies them aside.
 * Handles are swapped through one routine that keeps subscriptions, array sizes and the change
 * notification in order.
 */
#include "ulvane/core/model/abc_functor_model_h.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/wiring.h"

namespace ulvane::core::model {

namespace sz = serialization;

namespace {

array_t<double> zeros(std::size_t n) {
    array_t<double> array(n);
    std::fill(array.begin(), array.end(), 0.0);
    return array;
}

array_t<double> independent_copy(const array_t<double>& source) {
    array_t<double> copy(source.size());
    std::copy(source.begin(), source.end(), copy.begin());
    return copy;
}

}  // namespace

template <class M, class D>
abc_functor_model_h<M, D>::abc_functor_model_h(functor_t<double> functor, D data, cost_t cost)
    : m_functor(std::move(functor)), m_data(std::move(data)), m_cost_function(std::move(cost)) {}

template <class M, class D>
abc_functor_model_h<M, D>::abc_functor_model_h(const abc_functor_model_h& other) : base_type(other) {
    core::copy_members(*this, other);
    // Must follow copy_members, since the size is read from the data handle it fills in.
    resize_results();
}

template <class M, class D>
abc_functor_model_h<M, D>::~abc_functor_model_h() = default;

template <class M, class D>
functor_t<double>& abc_functor_model_h<M, D>::functor() {
    if (m_functor.empty()) throw_ulvane_exc("model: functor is empty");
    return m_functor;
}

template <class M, class D>
cost_t& abc_functor_model_h<M, D>::cost_function() {
    if (m_cost_function.empty()) throw_ulvane_exc("model: cost function is empty");
    return m_cost_function;
}

template <class M, class D>
double abc_functor_model_h<M, D>::evaluate_cost(bool per_dof, bool scaled) {
    if (!has_points()) throw_missing_data();
    return evaluate_at_data_points(m_data.get_masked_coordinates(), per_dof, scaled);
}

template <class M, class D>
double abc_functor_model_h<M, D>::evaluate_at_data_points(const array_t<double>& coordinates, bool per_dof,
                                                          bool scaled) {
    // Fetched before any work, so an empty cost handle is refused before the functor runs or the
    // result arrays change.
    cost_t& cost = cost_function();
    // Made anew when the data set's kept points are no longer as many, however their count moved
    // (a mask, a reload after a write of its settings, announced or silent).
    const std::size_t points = count_points();
    // Both sizes are tested because a simulation leaves the residuals empty: after one at 5 points
    // with 5 kept points the model values match, but the 0 residuals do not.
    if (m_model_values.size() != points || m_residuals.size() != points) resize_results();
    // Counted ahead of the functor run, so too few points throw before it starts. With 10 points
    // and 3 free parameters a cost of 14 is returned as 14 / 7 = 2; the residuals are not divided.
    const double dof = per_dof ? count_degrees_of_freedom() : 1.0;
    functor().getp()->evaluate_array(coordinates, m_model_values, true);
    const array_t<double>& values = m_data.get_masked_values();
    const array_t<double>& errors = m_data.get_masked_errors();
    const double result = scaled ? cost.evaluate(coordinates, values, errors, m_model_values, m_residuals)
                                 : cost.evaluate_weighted(coordinates, values, errors, m_model_values, m_residuals);
    return per_dof ? result / dof : result;
}

template <class M, class D>
double abc_functor_model_h<M, D>::simulate(const array_t<double>& coordinates) {
    const std::size_t v = functor_variables();
    const std::size_t c = coordinates.size();
    // Coordinates are laid out flat, v per point: with v = 2, 6 of them give 3 model values and 5
    // are refused. The v > 0 tests avoid dividing by zero; with no variables there is one value
    // per coordinate.
    if (v > 0 && c % v != 0)
        throw_ulvane_exc("model: coordinates length must be a multiple of the functor variable count");
    m_model_values = array_t<double>(v > 0 ? c / v : c);
    functor().getp()->evaluate_array(coordinates, m_model_values, true);
    m_residuals = array_t<double>();
    return 0.0;
}

template <class M, class D>
double abc_functor_model_h<M, D>::count_degrees_of_freedom() {
    const auto free = this->collect_parameters([](const parameter_t& p) { return p.getp()->is_fixed(); });
    // Signed, so that 3 points against 5 parameters give -2 in the message rather than a wrapped
    // unsigned number. Equal counts are refused too, as the result is a divisor.
    const auto points = static_cast<std::int64_t>(count_points());
    const auto parameters = static_cast<std::int64_t>(free.size());
    if (points <= parameters)
        throw_ulvane_exc("model: degrees of freedom must be positive, got " + std::to_string(points - parameters) +
                         " (" + std::to_string(points) + " points, " + std::to_string(parameters) +
                         " free parameters)");
    return static_cast<double>(points - parameters);
}

template <class M, class D>
void abc_functor_model_h<M, D>::check_domain(const D& data) const {
    if (functor_variables() != data.get_domain_size())
        throw_ulvane_exc("model: domain size mismatch between functor and data");
}

template <class M, class D>
template <class H>
void abc_functor_model_h<M, D>::replace_member(H& member, H next, bool resize) {
    // Uses the old handle's hash, so it has to come before the move overwrites the member.
    if (!member.empty()) this->disconnect_from(member.get_hash_int());
    member = std::move(next);
    if (!member.empty()) entities::subscribe_to_member(*this, member);
    // After the move, as a new data set brings a new point count, and before the dispatch, so that
    // listeners find the arrays already resized.
    if (resize) resize_results();
    this->dispatch_state_changed();
}

// Zeros rather than whatever the allocation held: the arrays are written to archives before the
// first evaluation too.
template <class M, class D>
void abc_functor_model_h<M, D>::resize_results() {
    m_model_values = zeros(count_points());
    m_residuals = zeros(count_points());
}

template <class M, class D>
void abc_functor_model_h<M, D>::set_functor(functor_t<double> functor) {
    if (functor.empty()) throw_ulvane_exc("model: functor is empty");
    replace_member(m_functor, std::move(functor), true);
}

template <class M, class D>
void abc_functor_model_h<M, D>::cancel() {
    functor().getp()->cancel();
}

template <class M, class D>
void abc_functor_model_h<M, D>::clear_cancel() {
    functor().getp()->clear_cancel();
}

template <class M, class D>
void abc_functor_model_h<M, D>::store_result() {
    m_stored_model_values = independent_copy(m_model_values);
    m_stored_residuals = independent_copy(m_residuals);
}

template class abc_functor_model_h<model_t, data_t>;
// Instantiating the class leaves out its member templates, and the derived models call these two
// from another source file, so without these lines they would not link.
template void abc_functor_model_h<model_t, data_t>::replace_member(data_t&, data_t, bool);
template void abc_functor_model_h<model_t, data_t>::replace_member(cost_t&, cost_t, bool);

}  // namespace ulvane::core::model

template class ulvane::core::member_handler_h<
    ulvane::core::model::abc_functor_model_h<ulvane::core::model_t, ulvane::core::data_t>,
    ulvane::core::model::abc_model_i>;
