/*
 * Ties three variables to the axes x, y and z beside the functor base's own variable list, whose
 * order follows names. The constructor and load_base fill the axis array and demand three distinct
 * variables; save_base writes the list in axis order, which is what lets load_base assign axes by
 * position.
 */
#include "ulvane/scattering/ff/wave_vector_node_h.h"

#include <cstddef>
#include <string>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/base_part.h"

namespace ulvane::scattering::ff {

namespace {

using base_part_type = core::functor::abc_functor_h<core::functor_t<std::complex<double>>>;

// Counts the entries that have a cell and share it with no earlier entry: for (a, b, a) the third
// matches the first and the result is 2.
std::size_t distinct_count(const std::array<core::variable_t, 3>& q) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        bool seen = !q[i].cell();
        for (std::size_t j = 0; j < i && !seen; ++j) seen = q[j].same_as(q[i]);
        if (!seen) ++count;
    }
    return count;
}

void require_three(std::size_t distinct) {
    if (distinct < 3)
        throw_ulvane_exc("a wave-vector functor needs three distinct variables qx, qy, qz, got " +
                         std::to_string(distinct));
}

}  // namespace

// The base is initialised before m_q, so its list takes copies and only then are the arguments
// moved from.
wave_vector_node_h::wave_vector_node_h(core::variable_t qx, core::variable_t qy, core::variable_t qz)
    : base_type(std::vector<core::variable_t>{qx, qy, qz}),
      m_q{std::move(qx), std::move(qy), std::move(qz)},
      m_has_wave_vector(true) {
    require_three(distinct_count(m_q));
}

void wave_vector_node_h::require_wave_vector() const {
    if (!m_has_wave_vector) require_three(0);
}

void wave_vector_node_h::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    base_type::visit_variables(visitor, all);
    // The base's list and m_q are separate handles; a visitor that replaces variables must reach
    // both, or evaluation would go on reading the old cells.
    for (core::variable_t& q : m_q) visitor(q);
}

void wave_vector_node_h::save_base(core::serialization::output_archive_t& ar) const {
    // Writing the three entries over the sorted ones leaves the list in axis order and unbuilt.
    auto& self = const_cast<wave_vector_node_h&>(*this);
    std::size_t k = 0;
    self.visit_listed_variables([&](core::variable_t& listed) {
        if (k < m_q.size()) listed = m_q[k++];
    });
    core::serialization::save_base_part<base_part_type>(ar, *this);
}

void wave_vector_node_h::load_base(core::serialization::input_archive_t& ar) {
    core::serialization::load_base_part<base_part_type>(ar, *this);
    const std::vector<core::variable_t>& listed = variable_list();
    if (listed.empty()) {
        m_has_wave_vector = false;
        return;
    }
    // Filled and checked apart from m_q, so a refused list leaves the former axes and the flag as
    // they were.
    std::array<core::variable_t, 3> q;
    if (listed.size() < q.size()) require_three(listed.size());
    for (std::size_t k = 0; k < q.size(); ++k) q[k] = listed[k];
    require_three(distinct_count(q));
    m_q = std::move(q);
    m_has_wave_vector = true;
}

// Each axis passes its own buffer, so two variables missing from the block do not overwrite each
// other's column.
std::array<const double*, 3> wave_vector_node_h::wave_vector_columns(const core::functor::evaluation_block& block) {
    std::array<const double*, 3> columns;
    for (std::size_t i = 0; i < 3; ++i)
        columns[i] = core::functor::variable_column(block, m_q[i], m_unlisted_columns[i]);
    return columns;
}

}  // namespace ulvane::scattering::ff
