#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/evaluation_block.h"

namespace ulvane::core::functor {

// The variables that a node's members read through their value cells rather than from the block:
// a layer's SLD functor over T, a material's over qx. A block gives each listed variable a column,
// one value per point, and leaves the cells alone; such a member follows a listed variable only
// once its cell holds the point's value. A node that computes a member once for many points may do
// so over a block only where none of the variables the member reads changes within it, and must
// otherwise compute it per point (once per run of points of equal values).
//
// The node collects the list when first asked for it and keeps it until `forget`, which it calls
// whenever its members may have come to read other cells (rebuilt, or a visit replaced some). Bit
// i of a mask stands for variables()[i]; the variables from the 64th on share the last bit.
class member_variables {
public:
    member_variables() = default;
    // A copy collects a list of its own: its members may read other cells than the original's.
    member_variables(const member_variables&) {}
    member_variables& operator=(const member_variables&) = delete;

    bool known() const { return m_known; }
    void forget() { m_known = false; }
    // An empty list, known from now on.
    void clear();
    // The mask bit of the variable's cell, added to the list when new; 0 for a variable without a
    // cell.
    std::uint64_t add(const variable_t& variable);
    const std::vector<variable_t>& variables() const { return m_variables; }
    bool reads(const double* cell) const;

    // The mask of the variables that the block lists with values that change within it (0: none
    // does). The cells of the listed ones that keep one value are set to it.
    std::uint64_t varying_over(const evaluation_block& block);
    // After varying_over of this block: fn(first, count) for consecutive runs of points that cover
    // the block, over each of which every listed variable keeps one value (bit for bit: NaNs and
    // the zeros' signs too), with the cells set to those values.
    template <class Fn>
    void for_each_run(std::size_t size, Fn&& fn) const;
    // After varying_over of a block: the listed variables' cells set to their values at `point`.
    void set_point(std::size_t point) const;

    // Whether any cell holds another value than `remember_values` last saw: a variable changed,
    // which raises no event.
    bool values_changed() const;
    void remember_values();

private:
    std::size_t run_end(std::size_t first, std::size_t size) const;

    std::vector<variable_t> m_variables;
    std::vector<double> m_values;
    bool m_known = false;
    // The listed variables of the last block and their columns.
    std::vector<const variable_t*> m_listed;
    std::vector<const double*> m_columns;
};

template <class Fn>
void member_variables::for_each_run(std::size_t size, Fn&& fn) const {
    for (std::size_t first = 0; first < size;) {
        const std::size_t end = run_end(first, size);
        set_point(first);
        fn(first, end - first);
        first = end;
    }
}

}  // namespace ulvane::core::functor
