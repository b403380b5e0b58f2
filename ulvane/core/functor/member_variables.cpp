/*
 * Keeps the variables that a node's members read and tells the node where their values change, so
 * that it can reuse work between points. Collecting fills the list and the masks through clear and
 * add; prepare_block then matches the list with a block's columns, on which run_end and set_point
 * rely. Apart from that, remember_values and values_changed compare the cells between evaluations.
 */
#include "ulvane/core/functor/member_variables.h"

#include <algorithm>
#include <bit>

namespace ulvane::core::functor {

namespace {

// With == a NaN would differ from itself, and a column of NaNs would never count as constant.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Index 70 gives bit 63: a shift by 64 or more would be undefined. Sharing that bit can only
// report a change too many, not miss one.
std::uint64_t bit_of(std::size_t index) { return std::uint64_t{1} << std::min<std::size_t>(index, 63); }

}  // namespace

void member_variables::clear(std::size_t members) {
    m_variables.clear();
    m_masks.assign(members, 0);
    m_values.clear();
    m_listed.clear();
    m_columns.clear();
    m_known = true;
}

std::uint64_t member_variables::add(const variable_t& variable) {
    // Without a cell there is nothing to set or compare, so no bit is given.
    if (!variable.cell()) return 0;
    const auto same = [&variable](const variable_t& v) { return v.same_as(variable); };
    const auto found = std::find_if(m_variables.begin(), m_variables.end(), same);
    if (found != m_variables.end()) return bit_of(static_cast<std::size_t>(found - m_variables.begin()));
    // The listed ones point into the list, which may move.
    m_listed.clear();
    m_columns.clear();
    m_variables.push_back(variable);
    return bit_of(m_variables.size() - 1);
}

bool member_variables::replaced_by(const visitor_type& visitor) const {
    return std::any_of(m_variables.begin(), m_variables.end(), [&](const variable_t& variable) {
        variable_t probe = variable;
        visitor(probe);
        return !probe.same_as(variable);
    });
}

std::uint64_t member_variables::prepare_block(const evaluation_block& block) {
    m_listed.clear();
    m_columns.clear();
    std::uint64_t varying = 0;
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        const double* column = block.column_of(m_variables[i]);
        if (!column) continue;
        m_listed.push_back(&m_variables[i]);
        m_columns.push_back(column);
        // A column {2, 2, 2} sets the cell to 2 once for the block; {1, 1, 3} leaves the cell and
        // marks the variable as varying.
        const bool constant = std::all_of(column, column + block.size, [&](double x) { return same_bits(x, *column); });
        if (constant)
            m_variables[i].set_value(*column);
        else
            varying |= bit_of(i);
    }
    return varying;
}

std::size_t member_variables::run_end(std::size_t first, std::size_t size) const {
    std::size_t end = first + 1;
    // With columns {1, 1, 2} and {5, 5, 5}, a run from point 0 ends at 2. With no columns it spans
    // the whole block.
    while (end < size && std::all_of(m_columns.begin(), m_columns.end(),
                                     [&](const double* column) { return same_bits(column[end], column[first]); }))
        ++end;
    return end;
}

void member_variables::set_point(std::size_t point) const {
    for (std::size_t i = 0; i < m_listed.size(); ++i) m_listed[i]->set_value(m_columns[i][point]);
}

bool member_variables::values_changed() const {
    // The sizes differ when variables were listed after the last remember_values, which counts as
    // a change.
    if (m_values.size() != m_variables.size()) return true;
    for (std::size_t i = 0; i < m_variables.size(); ++i)
        if (!same_bits(m_variables[i].value(), m_values[i])) return true;
    return false;
}

void member_variables::remember_values() {
    m_values.resize(m_variables.size());
    for (std::size_t i = 0; i < m_variables.size(); ++i) m_values[i] = m_variables[i].value();
}

}  // namespace ulvane::core::functor
