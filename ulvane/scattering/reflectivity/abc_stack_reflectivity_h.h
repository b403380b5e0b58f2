#pragma once

#include <cstddef>
#include <vector>

#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/complex_lanes.h"
#include "ulvane/scattering/reflectivity/stack_matrix_lanes.h"

namespace ulvane::scattering::reflectivity {

// The base of the calculators whose block path combines the scattering matrices of the matrix
// records from the top down: the start of that path, and the lanes it works in. A copy starts
// with lanes of its own.
template <class F>
class abc_stack_reflectivity_h : public abc_reflectivity_h<F, layerinfo_matrix_t> {
public:
    using abc_reflectivity_h<F, layerinfo_matrix_t>::abc_reflectivity_h;
    abc_stack_reflectivity_h() = default;
    abc_stack_reflectivity_h(const abc_stack_reflectivity_h& other)
        : abc_reflectivity_h<F, layerinfo_matrix_t>(other) {}

protected:
    // The start of a block: k = Qc/2 and k² at each point, the records' potentials over the block,
    // and the stack on the top medium, ready for the records below it.
    stack_matrix_lanes& start_stack(const core::functor::evaluation_block& block) {
        double* const k = m_lanes.column(0);
        double* const k2 = m_lanes.column(1);
        this->half_scattering_vectors(block, k);
        std::vector<layerinfo_matrix_t>& records = this->m_layers;
        for (std::size_t i = 0; i < block.size; ++i) k2[i] = k[i] * k[i];
        m_stack.start(block.size, k, k2, records.front());
        return m_stack;
    }
    // The next record below the stack's current one (stack_matrix_lanes::add_interface) with its
    // potentials over the block.
    void add_record(std::size_t j) {
        std::vector<layerinfo_matrix_t>& records = this->m_layers;
        m_stack.add_interface(records[j], this->m_potentials.of(records, j), this->m_potentials.top());
    }

private:
    lanes::scratch<2> m_lanes;
    stack_matrix_lanes m_stack;
};

}  // namespace ulvane::scattering::reflectivity
