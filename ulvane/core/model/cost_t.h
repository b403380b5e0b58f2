#pragma once

#include <memory>
#include <string>

#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/model/abc_cost_i.h"
#include "ulvane/core/serialization/record_of.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::core::model::abc_cost_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::model::abc_cost_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::core::model::abc_cost_i>;

namespace ulvane::core {

// The handle of a cost function. Its operations on an empty handle raise object_impl_exc.
class cost_t : public constrained_entity_t<model::abc_cost_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    cost_t* clone() const override;

    void reset();
    std::string get_scaling_name() const;
    double evaluate(const array_t<double>& coordinates, const array_t<double>& values, const array_t<double>& errors,
                    const array_t<double>& model_values, array_t<double>& residuals);
    double evaluate_weighted(const array_t<double>& coordinates, const array_t<double>& values,
                             const array_t<double>& errors, const array_t<double>& model_values,
                             array_t<double>& residuals);
    // The cost of the model values against the data set's masked arrays: the class's scaling when
    // `scaled`, the plain weighted residuals otherwise. An empty data handle raises object_impl_exc.
    double evaluate(const data_t& data, const array_t<double>& model_values, array_t<double>& residuals, bool scaled);
};

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_cost_t(output_archive_t& ar, const cost_t& cost);
void load_cost_t(input_archive_t& ar, cost_t& cost);

template <>
struct record_of<cost_t> : record_by<save_cost_t, load_cost_t> {};

}  // namespace ulvane::core::serialization
