#include "ulvane/core/model/cost_t.h"

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::core::model::abc_cost_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::core::model::abc_cost_i>;
template class ulvane::core::constrained_entity_t<ulvane::core::model::abc_cost_i>;

namespace ulvane::core {

cost_t* cost_t::clone() const { return new cost_t(deep_copy, *this); }

void cost_t::reset() { getp()->reset(); }

std::string cost_t::get_scaling_name() const { return getp()->get_scaling_name(); }

double cost_t::evaluate(const array_t<double>& coordinates, const array_t<double>& values,
                        const array_t<double>& errors, const array_t<double>& model_values,
                        array_t<double>& residuals) {
    return getp()->evaluate(coordinates, values, errors, model_values, residuals);
}

double cost_t::evaluate_weighted(const array_t<double>& coordinates, const array_t<double>& values,
                                 const array_t<double>& errors, const array_t<double>& model_values,
                                 array_t<double>& residuals) {
    return getp()->evaluate_weighted(coordinates, values, errors, model_values, residuals);
}

double cost_t::evaluate(const data_t& data, const array_t<double>& model_values, array_t<double>& residuals,
                        bool scaled) {
    model::abc_cost_i* cost = getp();
    const array_t<double>& errors = data.get_masked_errors();
    const array_t<double>& values = data.get_masked_values();
    const array_t<double>& coordinates = data.get_masked_coordinates();
    return scaled ? cost->evaluate(coordinates, values, errors, model_values, residuals)
                  : cost->evaluate_weighted(coordinates, values, errors, model_values, residuals);
}

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_cost_t(output_archive_t& ar, const cost_t& cost) { save_handle(ar, cost); }
void load_cost_t(input_archive_t& ar, cost_t& cost) { load_entity_handle(ar, cost); }

}  // namespace ulvane::core::serialization
