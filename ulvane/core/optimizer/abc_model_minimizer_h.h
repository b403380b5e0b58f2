#pragma once

#include <functional>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/optimizer/abc_minimizer_h.h"
#include "ulvane/core/optimizer/mpfit_storage.h"
#include "ulvane/core/optimizer/optimizer_t.h"

extern template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::abc_minimizer_h<ulvane::core::entities::constrained_entity_i, ulvane::core::modelstack_t>,
    ulvane::core::optimizer::abc_minimizer_i<ulvane::core::entities::constrained_entity_i, ulvane::core::modelstack_t>>;
extern template class ulvane::core::optimizer::abc_minimizer_h<ulvane::core::entities::constrained_entity_i,
                                                               ulvane::core::modelstack_t>;

namespace ulvane::core::optimizer {

// The minimisers of a model stack behind an optimizer_t: the cost is the stack's total cost, and
// each run begins by letting every cost function take a new normalisation reference.
template <class O>
class abc_model_minimizer_h : public abc_minimizer_h<entities::constrained_entity_i, modelstack_t> {
public:
    using abc_minimizer_h::abc_minimizer_h;

    // The stack's cost; constraints add nothing here.
    double compute_cost(bool per_dof, bool scaled) override;
    // Resets every model's cost function, then the protocol's initialisation.
    bool initialize() override;
    // Every model of the stack, in stack order.
    void for_each_model(std::function<void(model_t&)> fn);
    // A progress report of the least-squares core: iteration and cost kept, the models' results
    // stored, then event 1001.
    void report_progress(std::size_t iteration, double cost);
    // The least-squares core's storage, kept between its calls.
    mpfit_storage& least_squares_storage() { return m_least_squares_storage; }

private:
    mpfit_storage m_least_squares_storage;
};

}  // namespace ulvane::core::optimizer

extern template class ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>;
