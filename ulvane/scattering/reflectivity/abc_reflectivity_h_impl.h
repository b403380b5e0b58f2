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
abc_reflectivity_h<F, R>::abc_reflectivity_h(const abc_reflectivity_h& other) : base_type(other) {
    core::copy_members(*this, other);
    this->rebuild_layerinfo();
}

template <class F, class R>
abc_reflectivity_h<F, R>::~abc_reflectivity_h() = default;

template <class F, class R>
void abc_reflectivity_h<F, R>::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    if (!core::functor::abc_functor_h<F>::detaching_variables()) {
        base_type::visit_variables(std::move(visitor), all);
        return;
    }
    this->visit_listed_variables(visitor);
    m_q.visit_variables(std::move(visitor), all);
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
}

template <class F, class R>
void abc_reflectivity_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    this->rebuild_layerinfo();
}

}  // namespace ulvane::scattering::reflectivity
