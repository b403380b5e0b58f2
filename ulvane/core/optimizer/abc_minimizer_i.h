#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "ulvane/core/entities/array_t.h"

namespace ulvane::core::optimizer {

// B with an abstract `cancel`: the functor base has its own, the constrained entity does not.
template <class B>
class abc_cancellable_i : public B {
public:
    virtual void cancel() = 0;
};
template <class B>
concept has_cancel = requires(B& b) {
    b.cancel();
};
template <class B>
using cancellable_base_t = std::conditional_t<has_cancel<B>, B, abc_cancellable_i<B>>;

// A minimiser over a base B (the constrained entity of an optimizer, or the real functor base of
// a functor minimiser) whose target T is what it minimises. Its `cancel` sets the interrupted flag
// and cancels the target's evaluation.
template <class B, class T>
class abc_minimizer_i : public cancellable_base_t<B> {
public:
    abc_minimizer_i* clone() const override = 0;

    virtual T& get_target() = 0;
    // Initialises, runs and finalises the minimisation; true exactly when every phase succeeded
    // and the status is 0.
    virtual bool minimize() = 0;
    virtual bool is_cancelled() const = 0;
    virtual std::size_t get_iteration() const = 0;
    virtual std::size_t get_num_evaluations() const = 0;
    // The iteration divided by the maximum number of iterations.
    virtual double get_progress() const = 0;
    // Writes the start values of the last initialisation back into the visible free parameters.
    virtual void restore_initial_values() = 0;
    virtual double get_cost() const = 0;
    virtual array_t<double> get_initial_values() const = 0;
    virtual std::string get_message() const = 0;
    virtual std::int64_t get_status() const = 0;
    // Writes x into the free parameters, then evaluates; counts one evaluation.
    virtual double evaluate_cost(const array_t<double>& x, bool per_dof, bool scaled) = 0;
    // At the current parameter values; counts one evaluation.
    virtual double evaluate_cost(bool per_dof, bool scaled) = 0;
};

}  // namespace ulvane::core::optimizer
