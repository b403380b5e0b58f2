#pragma once

#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/optimizer/abc_minimizer_h.h"

extern template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::abc_minimizer_h<ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>,
                                             ulvane::core::functor_t<double>>,
    ulvane::core::optimizer::abc_minimizer_i<ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>,
                                             ulvane::core::functor_t<double>>>;
extern template class ulvane::core::optimizer::abc_minimizer_h<
    ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>, ulvane::core::functor_t<double>>;

namespace ulvane::core::optimizer {

// A minimiser of a real functor over the functor's free parameters that is itself a real functor:
// its value at given variable values is the target's value at the parameters that a whole
// minimisation finds with the variables held there. It evaluates its points on one thread, since
// the minimisations of several threads would share the target's free parameters.
template <class F>
class abc_functor_minimizer_h : public abc_minimizer_h<functor::abc_functor_h<F>, F> {
public:
    using base_type = abc_minimizer_h<functor::abc_functor_h<F>, F>;

    // An empty target, empty settings (left to `load`).
    abc_functor_minimizer_h();
    abc_functor_minimizer_h(F target, setting_t max_iterations, setting_t max_evaluations, setting_t report_interval,
                            setting_t raise_on_failure);
    abc_functor_minimizer_h(const abc_functor_minimizer_h& other) = default;

    // The target's value at the current variable and parameter values; both flags are ignored.
    double compute_cost(bool per_dof, bool scaled) override;
    // Runs the whole minimisation and answers the final cost; its own answer is not used.
    double evaluate() override;
};

}  // namespace ulvane::core::optimizer

extern template class ulvane::core::optimizer::abc_functor_minimizer_h<ulvane::core::functor_t<double>>;
