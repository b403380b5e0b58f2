#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/functor/functor_fwd.h"

namespace ulvane::core::functor {

// The interface of every functor implementation, a node of an expression graph of value T over
// variables of type V. Every concrete node derives abc_functor_h<functor_t<T>>, which implements
// all of it but the node's own value, text and copy.
//
// Coordinates of array evaluation: one value per entry of the functor's variable list (sorted by
// name) for each point, points one after the other; a functor without variables takes one value
// per point and ignores it.
template <class T, class V>
class abc_functor_i : public entities::constrained_entity_i {
public:
    using value_type = T;

    abc_functor_i* clone() const override = 0;

    // Every point of `coordinates` into `out`, after checking the lengths.
    virtual void evaluate_array(const array_t<double>& coordinates, array_t<T>& out, bool cancellable) = 0;
    // coordinate_count / n points from raw memory, without length checks.
    virtual void evaluate_points(std::size_t coordinate_count, const double* coordinates, T* out, bool cancellable) = 0;
    // `points` points given as columns, without length checks; a functor without variables
    // ignores the (empty) columns.
    virtual void evaluate_columns(std::size_t points, const coordinate_columns& coordinates, T* out,
                                  bool cancellable) = 0;
    // Sets the variables from the arguments, in list order, then evaluates.
    virtual T evaluate_with(const std::vector<double>& arguments) = 0;
    // Sets the variables from values[position], values[position + 1], ..., advances position past
    // them, then evaluates.
    virtual T evaluate_from(std::size_t& position, const double* values) = 0;
    // The value at the current variable values.
    virtual T evaluate() = 0;
    // The values at the block's points into out[0, block.size): those of `evaluate` at each
    // point, or, where a node computes them as vectors, within a few units in the last place.
    virtual void evaluate_block(const evaluation_block& block, T* out) = 0;
    virtual void update_variables(std::vector<V> exclude) = 0;
    // Gives the functor private value cells: its source's variables no longer reach it.
    virtual void detach_variables() = 0;
    // Set or clear the flag that a running cancellable array evaluation polls.
    virtual void cancel() = 0;
    virtual void clear_cancel() = 0;
    virtual int get_num_threads() const = 0;
    virtual void set_num_threads(int count) = 0;
    virtual std::string get_formula() const = 0;
    virtual std::string get_device() const = 0;
    virtual std::string get_endpoint() const = 0;
    virtual void set_endpoint(std::string endpoint) = 0;
    virtual void set_device(std::string device) = 0;
    // Writes the node's value as one single-precision GPU expression.
    virtual void emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const = 0;
    // Appends the members' visible variables missing from the list, skipping those of `exclude`.
    virtual void collect_variables(const std::vector<V>& exclude) = 0;
};

}  // namespace ulvane::core::functor
