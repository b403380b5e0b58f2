#pragma once

#include <cstddef>
#include <string>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/constrained_entity_i.h"

namespace ulvane::core::data {

// A measured data set: N points, each with D coordinates, one value and optionally one error; a
// mask keeps or drops each point, and the masked arrays hold the kept points in order.
struct abc_data_i : entities::constrained_entity_i {
    abc_data_i* clone() const override = 0;

    virtual const array_t<double>& get_masked_coordinates() const = 0;
    virtual const array_t<double>& get_masked_values() const = 0;
    virtual const array_t<double>& get_masked_errors() const = 0;
    virtual const array_t<bool>& get_mask() const = 0;
    virtual const array_t<double>& get_coordinates() const = 0;
    virtual const array_t<double>& get_values() const = 0;
    virtual const array_t<double>& get_errors() const = 0;
    virtual void set_values(const array_t<double>& values) = 0;
    virtual void set_errors(const array_t<double>& errors) = 0;
    virtual void apply_mask() = 0;
    virtual void set_mask(const array_t<bool>& mask) = 0;
    virtual void reset_mask() = 0;
    virtual std::size_t get_domain_size() const = 0;
    virtual std::size_t count_points() const = 0;
    // The message of the last failed load; empty when there is none.
    virtual const std::string& get_error_message() const = 0;
};

}  // namespace ulvane::core::data
