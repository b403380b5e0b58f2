#pragma once

#include <cstddef>
#include <memory>

#include "ulvane/core/entities/variable_t.h"

namespace ulvane::core::functor {

// At most this many points go through a node at a time; a block's size is a multiple of
// block_lanes, the widest vector of the element-wise math, and a partial block is padded.
inline constexpr std::size_t block_capacity = 256;
inline constexpr std::size_t block_lanes = 8;

// The points of one block evaluation: `size` points, the values of variable variables[i] in the
// column columns[i]. A variable that is not listed keeps its cell's value at every point.
struct evaluation_block {
    std::size_t size;
    const variable_t* variables;
    const double* const* columns;
    std::size_t variable_count;

    // The column of `variable`, nullptr when it is not listed.
    const double* column_of(const variable_t& variable) const {
        for (std::size_t i = 0; i < variable_count; ++i)
            if (variables[i].same_as(variable)) return columns[i];
        return nullptr;
    }
    // Sets every listed variable's cell to the values of point k.
    void set_point(std::size_t k) const {
        for (std::size_t i = 0; i < variable_count; ++i) variables[i].set_value(columns[i][k]);
    }
};

// The coordinates of array evaluation held as columns, one per entry of the variable list: the
// value of variable j at point i is columns[j][(first + i) * stride]. Interleaved points are the
// columns coordinates + j with stride n, columns of their own have stride 1.
struct coordinate_columns {
    const double* const* columns;
    std::size_t stride;
    std::size_t first;

    double value(std::size_t j, std::size_t i) const { return columns[j][(first + i) * stride]; }
    // The points from point i on.
    coordinate_columns from(std::size_t i) const { return {columns, stride, first + i}; }
};

// A node's scratch space of block_capacity values, allocated on first use and kept. A copy of
// the node starts without one, so every worker copy of a parallel evaluation has its own.
template <class T>
class block_buffer {
public:
    block_buffer() = default;
    block_buffer(const block_buffer&) {}
    block_buffer& operator=(const block_buffer&) = delete;

    T* get() {
        if (!m_values) m_values = std::make_unique<T[]>(block_capacity);
        return m_values.get();
    }

private:
    std::unique_ptr<T[]> m_values;
};

// The column of `variable` in the block, or its cell's value in every slot of `fallback`.
inline const double* variable_column(const evaluation_block& block, const variable_t& variable,
                                     block_buffer<double>& fallback) {
    if (const double* column = block.column_of(variable)) return column;
    double* values = fallback.get();
    const double value = variable.value();
    for (std::size_t k = 0; k < block.size; ++k) values[k] = value;
    return values;
}

}  // namespace ulvane::core::functor
