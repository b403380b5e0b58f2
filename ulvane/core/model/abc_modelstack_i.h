#pragma once

#include <cstddef>
#include <functional>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/model/model_t.h"

namespace ulvane::core::model {

// An ordered list of models fitted together.
struct abc_modelstack_i : entities::constrained_entity_i {
    abc_modelstack_i* clone() const override = 0;

    virtual void add(model_t model) = 0;
    virtual void replace(std::size_t index, model_t model) = 0;
    virtual std::size_t get_size() const = 0;
    virtual void remove(std::size_t index) = 0;
    virtual void clear() = 0;
    // The sum of the members' costs with the same flags.
    virtual double evaluate_cost(bool per_dof, bool scaled) = 0;
    virtual std::size_t count_points() const = 0;
    virtual model_t get_model(std::size_t index) const = 0;
    virtual void visit_models(std::function<void(model_t&)> visitor) = 0;
    virtual void cancel() = 0;
    virtual void clear_cancel() = 0;
    virtual void store_results() = 0;
};

}  // namespace ulvane::core::model
