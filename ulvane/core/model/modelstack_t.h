#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/model/abc_modelstack_i.h"
#include "ulvane/core/serialization/record_of.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::core::model::abc_modelstack_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::model::abc_modelstack_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::core::model::abc_modelstack_i>;

namespace ulvane::core {

// The handle of a model stack; the constructor from a uniquely owned implementation leaves the
// source pointer empty. Its operations on an empty handle raise object_impl_exc.
class modelstack_t : public constrained_entity_t<model::abc_modelstack_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    modelstack_t* clone() const override;

    void add(model_t model);
    void replace(std::size_t index, model_t model);
    std::size_t get_size() const;
    void remove(std::size_t index);
    void clear();
    double evaluate_cost(bool per_dof, bool scaled);
    std::size_t count_points() const;
    model_t get_model(std::size_t index) const;
    void visit_models(std::function<void(model_t&)> visitor);
    void cancel();
    void clear_cancel();
    void store_results();
};

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_modelstack_t(output_archive_t& ar, const modelstack_t& stack);
void load_modelstack_t(input_archive_t& ar, modelstack_t& stack);

template <>
struct record_of<modelstack_t> : record_by<save_modelstack_t, load_modelstack_t> {};

}  // namespace ulvane::core::serialization
