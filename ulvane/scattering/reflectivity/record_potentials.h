#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/member_variables.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/complex_lanes.h"

namespace ulvane::scattering::reflectivity::lanes {

// The potentials of a calculator's records over the points of a block. A record whose material
// reads no variable that changes within the block has one potential for it, computed once as the
// point path computes it; the others have one per point, computed once per run of points of equal
// values of the variables (member_variables). Either way a point's wave numbers are formed from
// the same values, so they do not depend on where the block begins or which points share it.
class record_potentials {
public:
    record_potentials() = default;
    // A copy starts without columns.
    record_potentials(const record_potentials&) {}
    record_potentials& operator=(const record_potentials&) = delete;

    // Ready for the block: the records that read no variable changing within it get their
    // potential (update_potential), the top medium its column if it has one. `masks[j]` holds the
    // bits of the variables record j reads.
    template <class Records>
    void start(const core::functor::evaluation_block& block, Records& records,
               core::functor::member_variables& variables, const std::vector<std::uint64_t>& masks);
    // The top medium's potential over the block.
    const potential_column& top() const { return m_top; }
    // Record j's, computed now where it changes within the block, into a column that the next call
    // reuses; the record keeps the block's last value either way.
    template <class Records>
    potential_column of(Records& records, std::size_t j);

private:
    bool varies(std::size_t j) const { return (m_masks[j] & m_varying) != 0; }
    // The record's potentials at every point into the column.
    template <class R>
    void compute(R& record, const complex_column& column);

    std::size_t m_size = 0;
    std::uint64_t m_varying = 0;
    core::functor::member_variables* m_variables = nullptr;
    const std::uint64_t* m_masks = nullptr;
    potential_column m_top;
    scratch<4> m_columns;
};

template <class Records>
void record_potentials::start(const core::functor::evaluation_block& block, Records& records,
                              core::functor::member_variables& variables, const std::vector<std::uint64_t>& masks) {
    m_size = block.size;
    m_variables = &variables;
    m_masks = masks.data();
    m_varying = variables.variables().empty() ? 0 : variables.varying_over(block);
    for (std::size_t j = 0; j < records.size(); ++j)
        if (!varies(j)) update_potential(records[j]);
    if (varies(0)) {
        const complex_column column = m_columns.complex(0);
        compute(records.front(), column);
        m_top = {records.front().m_potential, column.re, column.im};
    } else {
        m_top = {records.front().m_potential, nullptr, nullptr};
    }
}

template <class Records>
potential_column record_potentials::of(Records& records, std::size_t j) {
    if (j == 0) return m_top;
    if (!varies(j)) return {records[j].m_potential, nullptr, nullptr};
    const complex_column column = m_columns.complex(2);
    compute(records[j], column);
    return {records[j].m_potential, column.re, column.im};
}

template <class R>
void record_potentials::compute(R& record, const complex_column& column) {
    m_variables->for_each_run(m_size, [&](std::size_t first, std::size_t count) {
        update_potential(record);
        for (std::size_t i = first; i < first + count; ++i)
            column.set(i, {record.m_potential.real(), record.m_potential.imag()});
    });
}

}  // namespace ulvane::scattering::reflectivity::lanes
