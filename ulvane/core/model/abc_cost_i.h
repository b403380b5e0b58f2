#pragma once

#include <string>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/constrained_entity_i.h"

namespace ulvane::core::model {

// Turns a data set's masked arrays and a model's values at the same points into residuals (one
// per point) and a cost.
struct abc_cost_i : entities::constrained_entity_i {
    abc_cost_i* clone() const override = 0;

    // Forgets a stored normalisation reference.
    virtual void reset() {}
    virtual std::string get_scaling_name() const { return "none"; }
    // Residuals with the class's scaling.
    virtual double evaluate(const array_t<double>& coordinates, const array_t<double>& values,
                            const array_t<double>& errors, const array_t<double>& model_values,
                            array_t<double>& residuals) = 0;
    // Plain error-weighted residuals.
    virtual double evaluate_weighted(const array_t<double>& coordinates, const array_t<double>& values,
                                     const array_t<double>& errors, const array_t<double>& model_values,
                                     array_t<double>& residuals) = 0;
};

}  // namespace ulvane::core::model
