#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ulvane/core/entities/array_t.h"

namespace ulvane::core::optimizer {

// A minimiser over a base B (the constrained entity of an optimizer, or the real functor base of
// a functor minimiser) whose target T is what it minimises. Over the functor base, `cancel` is the
// functor's own operation, declared abstract again.
template <class B, class T>
class abc_minimizer_i : public B {
public:
    abc_minimizer_i* clone() const override = 0;

    virtual T& get_target() = 0;
    // Initialises, runs and finalises the minimisation; true exactly when every phase succeeded
    // and the status is 0.
    virtual bool minimize() = 0;
    // Sets the interrupted flag and cancels the target's evaluation. It overrides the functor
    // base's `cancel` and is new over the constrained entity, so no `override` fits both bases.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    virtual void cancel() = 0;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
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
