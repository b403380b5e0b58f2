#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// whenever its members may have come to read other cells: rebuilt, or a visit replaced one that
// `replaced_by` says it would. Bit i of a mask stands for variables()[i]; the variables from the
// 64th on share the last bit.
class member_variables {
public:
    using visitor_type = std::function<void(variable_t&)>;

    member_variables() = default;
    // A copy collects a list of its own: its members may read other cells than the original's.
    member_variables(const member_variables&) {}
    member_variables& operator=(const member_variables&) = delete;

    bool known() const { return m_known; }
    void forget() { m_known = false; }
    // The list made afresh from `count` members, known from then on: `visit(j, add)` hands `add`
    // every variable that member j reads, and each one with a cell is listed once and marked in
    // member j's mask.
    template <class Visit>
    void collect(std::size_t count, Visit&& visit);
    const std::vector<variable_t>& variables() const { return m_variables; }
    // The bits of the variables that member j reads.
    std::uint64_t mask(std::size_t member) const { return m_masks[member]; }

    // Whether a visit by `visitor` would give a listed variable another cell. The visitor is tried
    // on copies of the variables, so nothing changes: a caller asks before the visit reaches what
    // it must not change, or what it must make again after it.
    bool replaced_by(const visitor_type& visitor) const;

    // Takes the block's columns of the listed variables; sets the cells of those that keep one
    // value within it to that value, and returns the mask of the others (0: none changes).
    std::uint64_t prepare_block(const evaluation_block& block);
    // After prepare_block: fn(first, count) for consecutive runs of points that cover the block,
    // over each of which every listed variable keeps one value (bit for bit: NaNs and the zeros'
    // signs too), with the cells set to those values.
    template <class Fn>
    void for_each_run(std::size_t size, Fn&& fn) const;
    // After prepare_block: the listed variables' cells set to their values at `point`.
    void set_point(std::size_t point) const;

    // Whether any cell holds another value than `remember_values` last saw: a variable changed,
    // which raises no event.
    bool values_changed() const;
    void remember_values();

private:
    void clear(std::size_t members);
    std::uint64_t add(const variable_t& variable);
    std::size_t run_end(std::size_t first, std::size_t size) const;

    std::vector<variable_t> m_variables;
    std::vector<std::uint64_t> m_masks;
    std::vector<double> m_values;
    bool m_known = false;
    // The listed variables of the last block and their columns.
    std::vector<const variable_t*> m_listed;
    std::vector<const double*> m_columns;
};

template <class Visit>
void member_variables::collect(std::size_t count, Visit&& visit) {
    clear(count);
    for (std::size_t j = 0; j < count; ++j) {
        const visitor_type add_to_member = [this, j](variable_t& variable) { m_masks[j] |= add(variable); };
        visit(j, add_to_member);
    }
}

// Whether a visit by `visitor` would give a variable that `entity` reads (all of them, the hidden
// ones included) another cell; nothing changes.
template <class Entity>
bool replaces_variables_of(Entity& entity, const member_variables::visitor_type& visitor) {
    member_variables read;
    read.collect(1, [&](std::size_t, const member_variables::visitor_type& add) { entity.visit_variables(add, true); });
    return read.replaced_by(visitor);
}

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
