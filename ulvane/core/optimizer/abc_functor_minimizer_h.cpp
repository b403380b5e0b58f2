/*
 * Turns a minimiser over a functor into something that can itself be evaluated: asking for its
 * value runs the minimisation and returns the resulting cost. During that work the cost is simply
 * the value of the target functor. The base class templates are instantiated here too, from the
 * bodies in the included implementation header.
 */
#include "ulvane/core/optimizer/abc_functor_minimizer_h.h"

#include <utility>

#include "ulvane/core/optimizer/abc_minimizer_h_impl.h"

template class ulvane::core::optimizer::abc_minimizer_h<
    ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>, ulvane::core::functor_t<double>>;
template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::abc_minimizer_h<ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>,
                                             ulvane::core::functor_t<double>>,
    ulvane::core::optimizer::abc_minimizer_i<ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>,
                                             ulvane::core::functor_t<double>>>;

namespace ulvane::core::optimizer {

template <class F>
abc_functor_minimizer_h<F>::abc_functor_minimizer_h() {
    // Runs after the base is constructed, so one thread replaces whatever the base had set. Both
    // constructors need it to start alike.
    this->set_num_threads(1);
}

template <class F>
abc_functor_minimizer_h<F>::abc_functor_minimizer_h(F target, setting_t max_iterations, setting_t max_evaluations,
                                                    setting_t report_interval, setting_t raise_on_failure)
    : base_type(std::move(target), std::move(max_iterations), std::move(max_evaluations), std::move(report_interval),
                std::move(raise_on_failure)) {
    this->set_num_threads(1);
}

template <class F>
double abc_functor_minimizer_h<F>::compute_cost(bool, bool) {
    // Both flags are unread, so every combination gives the same cost.
    return this->m_target.getp()->evaluate();
}

template <class F>
double abc_functor_minimizer_h<F>::evaluate() {
    // Must come before m_cost is read. Nothing is cached here, so each evaluation starts another
    // minimisation.
    this->minimize();
    return this->m_cost;
}

template class abc_functor_minimizer_h<functor_t<double>>;

}  // namespace ulvane::core::optimizer
