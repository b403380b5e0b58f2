/*
 * Declares the handle through which the rest of the program uses a model, and connects it to
 * serialization. The handle derives its ownership and event behaviour from constrained_entity_t,
 * while the record_of specialization lets archive code find the two record functions from the type
 * alone.
 */
#pragma once

#include <cstddef>
#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/model/abc_model_i.h"
#include "ulvane/core/serialization/record_of.h"

// These declarations stop each includer from instantiating the bases itself. One source must
// provide the matching explicit instantiations for the program to link.
extern template class ulvane::core::event_dispatcher_t<ulvane::core::model::abc_model_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::model::abc_model_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::core::model::abc_model_i>;

namespace ulvane::core {

// The handle of a model. Its operations on an empty handle raise object_impl_exc.
class model_t : public constrained_entity_t<model::abc_model_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    model_t* clone() const override;

    double evaluate_cost_at(const array_t<double>& coordinates, bool per_dof, bool scaled);
    double evaluate_cost(bool per_dof, bool scaled);
    // Access to the parts is non-const, so through a const model_t the operations declared here
    // give only clone, the arrays and the point count.
    data_t& get_data();
    void set_data(data_t data);
    const array_t<double>& get_model_values() const;
    const array_t<double>& get_residuals() const;
    std::size_t count_points() const;
    cost_t& get_cost_function();
    functor_t<double>& get_functor();
    void set_cost_function(cost_t cost);
    void set_functor(functor_t<double> functor);
    void cancel();
    void clear_cancel();
    void store_result();
    const array_t<double>& get_stored_model_values() const;
    const array_t<double>& get_stored_residuals() const;
};

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_model_t(output_archive_t& ar, const model_t& model);
void load_model_t(input_archive_t& ar, model_t& model);

// Must be visible before record_of<model_t> is first used, or the primary template would be
// chosen.
template <>
struct record_of<model_t> : record_by<save_model_t, load_model_t> {};

}  // namespace ulvane::core::serialization
