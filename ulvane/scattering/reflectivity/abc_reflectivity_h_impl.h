#pragma once

// Member definitions of abc_reflectivity_h; included by the files that instantiate it for a
// record kind.
#include <exception>
#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/layer_records.h"
#include "ulvane/scattering/reflectivity/rebuild_layerinfo.h"

namespace ulvane::scattering::reflectivity {

template <class F, class R>
abc_reflectivity_h<F, R>::abc_reflectivity_h(core::functor_t<double> q, multilayer_t multilayer, source_t source)
    : m_q(std::move(q)), m_multilayer(std::move(multilayer)), m_source(std::move(source)) {
    rebuild_layerinfo();
}

template <class F, class R>
abc_reflectivity_h<F, R>::abc_reflectivity_h(const abc_reflectivity_h& other)
    : core::functor::abc_functor_h<F>(other) {
    core::copy_members(*this, other);
    rebuild_layerinfo();
}

template <class F, class R>
abc_reflectivity_h<F, R>::~abc_reflectivity_h() = default;

template <class F, class R>
void abc_reflectivity_h<F, R>::rebuild_layerinfo() {
    if (m_multilayer.empty()) {
        m_layers.clear();
        return;
    }
    reflectivity::rebuild_layerinfo(m_multilayer, m_layers);
}

template <class F, class R>
double abc_reflectivity_h<F, R>::scattering_vector() {
    const double q = core::operand_value(m_q);
    require_two_layer_records(m_layers.size());
    if (m_dirty) {
        refresh_layerinfo(m_layers, m_source);
        m_dirty = false;
    }
    return floored_magnitude(q);
}

template <class F, class R>
void abc_reflectivity_h<F, R>::on_state_changed() {
    core::functor::abc_functor_h<F>::on_state_changed();
    // A sample that cannot be flattened now keeps the previous records; the error reaches the
    // code that made the change once the event has travelled.
    try {
        rebuild_layerinfo();
    } catch (...) {
        this->hold_back_reaction_error(std::current_exception());
    }
    m_dirty = true;
}

template <class F, class R>
void abc_reflectivity_h<F, R>::on_value_changed() {
    core::functor::abc_functor_h<F>::on_value_changed();
    m_dirty = true;
}

template <class F, class R>
void abc_reflectivity_h<F, R>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template <class F, class R>
void abc_reflectivity_h<F, R>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    core::serialization::save_base_part<core::functor::abc_functor_h<F>>(ar, *this);
    core::serialization::save_members(ar, *this);
}

template <class F, class R>
void abc_reflectivity_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    core::serialization::load_base_part<core::functor::abc_functor_h<F>>(ar, *this);
    core::serialization::load_members(ar, *this);
    rebuild_layerinfo();
}

}  // namespace ulvane::scattering::reflectivity
