#pragma once

// Member definitions of abc_reflectivity_h; included by the files that instantiate it for a
// record kind.
#include <cstddef>
#include <utility>

#include "ulvane/core/entities/deep_copy.h"
#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/wiring.h"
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

// The visitor is tried on copies of the sample's variables first: a sample may read variables that
// no record reads (a graded material's own depth, which each record's copy replaces by its own).
template <class F, class R>
void abc_reflectivity_h<F, R>::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    if (all && !this->m_multilayer.empty()) {
        bool replaces = false;
        this->m_multilayer.visit_variables(
            [&](core::variable_t& variable) {
                core::variable_t probe = variable;
                if (!replaces) visitor(probe);
                replaces = replaces || !probe.same_as(variable);
            },
            true);
        if (replaces) take_own_sample();
    }
    base_type::visit_variables(std::move(visitor), all);
}

// The copy hears the sample's parameters and settings as the shared one did; its structure is
// this calculator's own from now on.
template <class F, class R>
void abc_reflectivity_h<F, R>::take_own_sample() {
    this->disconnect_from(this->m_multilayer.get_hash_int());
    this->m_multilayer = multilayer_t(core::deep_copy, this->m_multilayer);
    core::entities::subscribe_to_member(*this, this->m_multilayer);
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
    m_potentials.start(block, this->m_layers, this->record_variables(), this->record_masks());
}

template <class F, class R>
void abc_reflectivity_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    this->rebuild_layerinfo();
}

}  // namespace ulvane::scattering::reflectivity
