#pragma once

#include <algorithm>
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
// values of the variables (member_variables) and kept for the block. Either way a point's wave
// numbers are formed from the same values, so they do not depend on where the block begins or
// which points share it.
class record_potentials {
public:
    record_potentials() = default;
    // A copy starts without columns.
    record_potentials(const record_potentials&) {}
    record_potentials& operator=(const record_potentials&) = delete;

    // Ready for the block: every record's potential, each record keeping its value at the block's
    // last point. `variables.mask(j)` holds the bits of the variables record j reads.
    template <class Records>
    void start(const core::functor::evaluation_block& block, Records& records,
               core::functor::member_variables& variables);
    // Record j's potential over the block (record 0 the top medium); a value that varies stays valid
    // until the next start.
    template <class Records>
    potential_column of(const Records& records, std::size_t j) const {
        const std::size_t slot = m_slots.empty() ? no_slot : m_slots[j];
        if (slot == no_slot) return {records[j].m_potential, nullptr, nullptr};
        const double* re = m_values.data() + 2 * slot * m_size;
        return {records[j].m_potential, re, re + m_size};
    }
    const potential_column& top() const { return m_top; }

private:
    static constexpr std::size_t no_slot = static_cast<std::size_t>(-1);

    std::size_t m_size = 0;
    std::vector<std::size_t> m_slots;
    std::vector<double> m_values;
    potential_column m_top;
};

template <class Records>
void record_potentials::start(const core::functor::evaluation_block& block, Records& records,
                              core::functor::member_variables& variables) {
    m_size = block.size;
    m_slots.clear();
    const std::uint64_t varying = variables.variables().empty() ? 0 : variables.prepare_block(block);
    std::size_t slots = 0;
    for (std::size_t j = 0; j < records.size(); ++j) {
        if ((variables.mask(j) & varying) == 0) {
            update_potential(records[j]);
            continue;
        }
        if (m_slots.empty()) m_slots.assign(records.size(), no_slot);
        m_slots[j] = slots++;
    }
    if (slots > 0) {
        m_values.resize(2 * slots * m_size);
        for (std::size_t j = 0; j < records.size(); ++j) {
            if (m_slots[j] == no_slot) continue;
            double* const re = m_values.data() + 2 * m_slots[j] * m_size;
            double* const im = re + m_size;
            variables.for_each_run(m_size, [&](std::size_t first, std::size_t count) {
                update_potential(records[j]);
                std::fill_n(re + first, count, records[j].m_potential.real());
                std::fill_n(im + first, count, records[j].m_potential.imag());
            });
        }
    }
    m_top = of(records, 0);
}

// p at the points points[0, m): p itself where it keeps one value, its values there copied into
// `into` otherwise.
inline potential_column gather(const potential_column& p, const std::size_t* points, std::size_t m,
                               const complex_column& into) {
    if (!p.varies()) return p;
    for (std::size_t i = 0; i < m; ++i) into.set(i, {p.re[points[i]], p.im[points[i]]});
    return {p.value, into.re, into.im};
}

}  // namespace ulvane::scattering::reflectivity::lanes
