/*
 * Supplies the model-stack side of the minimiser protocol: cost evaluation goes to the stack, and
 * per-model work such as the reset before a run goes through its model visitor.
 */
#include "ulvane/core/optimizer/abc_model_minimizer_h.h"

#include "ulvane/core/model/model_visitors.h"
#include "ulvane/core/optimizer/abc_minimizer_h_impl.h"

template class ulvane::core::optimizer::abc_minimizer_h<ulvane::core::entities::constrained_entity_i,
                                                        ulvane::core::modelstack_t>;
template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::abc_minimizer_h<ulvane::core::entities::constrained_entity_i, ulvane::core::modelstack_t>,
    ulvane::core::optimizer::abc_minimizer_i<ulvane::core::entities::constrained_entity_i, ulvane::core::modelstack_t>>;

namespace ulvane::core::optimizer {

template <class O>
double abc_model_minimizer_h<O>::compute_cost(bool per_dof, bool scaled) {
    return m_target.evaluate_cost(per_dof, scaled);
}

template <class O>
bool abc_model_minimizer_h<O>::initialize() {
    // The reset has to come first, because the base initialisation already evaluates the start
    // cost.
    for_each_model(model::reset_model_cost);
    return abc_minimizer_h::initialize();
}

template <class O>
void abc_model_minimizer_h<O>::for_each_model(std::function<void(model_t&)> fn) {
    m_target.visit_models(fn);
}

template <class O>
void abc_model_minimizer_h<O>::report_progress(std::size_t iteration, double cost) {
    m_iteration = iteration;
    m_cost = cost;
    // Results are stored before the dispatch so that handlers find the models up to date; unlike
    // the search's own evaluations, this report adds nothing to the evaluation count.
    m_target.store_results();
    dispatch(iteration_event);
}

template class abc_model_minimizer_h<optimizer_t>;

}  // namespace ulvane::core::optimizer
