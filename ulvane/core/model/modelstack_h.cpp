#include "ulvane/core/model/modelstack_h.h"

#include <stdexcept>
#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::core::model {

namespace sz = serialization;

template <class S>
modelstack_h<S>::modelstack_h(std::vector<model_t> models) : m_models(std::move(models)) {
    for (const model_t& model : m_models) edits::check_entry(model);
}

template <class S>
modelstack_h<S>::modelstack_h(const modelstack_h& other) : edits(other) {
    core::copy_members(*this, other);
}

template <class S>
modelstack_h<S>::~modelstack_h() = default;

template <class S>
modelstack_h<S>* modelstack_h<S>::clone() const {
    return new modelstack_h(*this);
}

template <class S>
void modelstack_h<S>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template <class S>
void modelstack_h<S>::index_error() {
    throw std::out_of_range("invalid vector subscript");
}

template <class S>
double modelstack_h<S>::evaluate_cost(bool per_dof, bool scaled) {
    double cost = 0.0;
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

template <class S>
void modelstack_h<S>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_modelstack_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class S>
void modelstack_h<S>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_modelstack_i>(ar, *this);
    sz::load_members(ar, *this);
}

template class modelstack_h<modelstack_t>;

}  // namespace ulvane::core::model
