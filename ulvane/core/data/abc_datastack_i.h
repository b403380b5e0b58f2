#pragma once

#include <cstddef>
#include <functional>

#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/constrained_entity_i.h"

namespace ulvane::core::data {

// An ordered list of data sets handled together; a change of a member is a change of the list.
struct abc_datastack_i : entities::constrained_entity_i {
    abc_datastack_i* clone() const override = 0;

    virtual void add(data_t data) = 0;
    virtual void replace(std::size_t index, data_t data) = 0;
    virtual std::size_t get_size() const = 0;
    virtual void remove(std::size_t index) = 0;
    virtual void clear() = 0;
    virtual std::size_t count_points() const = 0;
    virtual data_t get_data(std::size_t index) const = 0;
    virtual void apply_masks() = 0;
    virtual void visit_data(std::function<void(data_t&)> visitor) = 0;
};

}  // namespace ulvane::core::data
