#pragma once

// Member definitions of abc_reflectivity_h; included by the files that instantiate it for a
// record kind.
#include <cstddef>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/functor/block_operands.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"

namespace ulvane::scattering::reflectivity {

template <class F, class R>
abc_reflectivity_h<F, R>::abc_reflectivity_h(core::functor_t<double> q, multilayer_t multilayer, source_t source)
    : base_type(std::move(multilayer), std::move(source)), m_q(std::move(q)) {}

template <class F, class R>
abc_reflectivity_h<F, R>::abc_reflectivity_h(const abc_reflectivity_h& other)
    : base_type(other), m_shared(other.m_shared) {
    core::copy_members(*this, other);
    this->rebuild_layerinfo();
}

template <class F, class R>
abc_reflectivity_h<F, R>::~abc_reflectivity_h() = default;

// A member of its own made for a replacement reads the same cells until the visit reaches it; the
// records take the new source at their next refresh.
template <class F, class R>
void abc_reflectivity_h<F, R>::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    if (all && m_shared.own_replaced(*this, visitor)) this->m_dirty = true;
    base_type::visit_variables(std::move(visitor), all);
}

template <class F, class R>
double abc_reflectivity_h<F, R>::scattering_vector() {
    const double q = core::operand_value(m_q);
    this->prepare_records();
    return floored_magnitude(q);
}

template <class F, class R>
void abc_reflectivity_h<F, R>::half_scattering_vectors(const core::functor::evaluation_block& block, double* k) {
    core::functor::operand_block(m_q, block, k);
    this->prepare_records();
    for (std::size_t i = 0; i < block.size; ++i) k[i] = floored_magnitude(k[i]) / 2.0;
    m_potentials.start(block, this->m_layers, this->record_variables());
}

template <class F, class R>
void abc_reflectivity_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    m_shared.own_all();
    this->rebuild_layerinfo();
}

}  // namespace ulvane::scattering::reflectivity
