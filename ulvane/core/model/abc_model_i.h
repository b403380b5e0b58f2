#pragma once

#include <cstddef>

#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/core/model/cost_t.h"

namespace ulvane::core::model {

// A real functor evaluated over a data set's coordinates and compared with its values by a cost
// function. `per_dof` divides the cost by the degrees of freedom; `scaled` picks the cost
// function's scaled residuals over the plain weighted ones.
struct abc_model_i : entities::constrained_entity_i {
    abc_model_i* clone() const override = 0;

    virtual double evaluate_cost_at(const array_t<double>& coordinates, bool per_dof, bool scaled) = 0;
    virtual double evaluate_cost(bool per_dof, bool scaled) = 0;
    virtual data_t& get_data() = 0;
    virtual void set_data(data_t data) = 0;
    virtual const array_t<double>& get_model_values() const = 0;
    virtual const array_t<double>& get_residuals() const = 0;
    // The data points in use, 0 without data.
    virtual std::size_t count_points() const = 0;
    virtual cost_t& get_cost_function() = 0;
    virtual functor_t<double>& get_functor() = 0;
    virtual void set_cost_function(cost_t cost) = 0;
    virtual void set_functor(functor_t<double> functor) = 0;
    virtual void cancel() = 0;
    virtual void clear_cancel() = 0;
    // Keeps a copy of the model values and residuals.
    virtual void store_result() = 0;
    virtual const array_t<double>& get_stored_model_values() const = 0;
    virtual const array_t<double>& get_stored_residuals() const = 0;
};

}  // namespace ulvane::core::model
