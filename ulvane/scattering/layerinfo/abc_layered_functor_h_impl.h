#pragma once

// Member definitions of abc_layered_functor_h; included by the files that instantiate it for a
// record kind.
#include <cstddef>
#include <exception>
#include <utility>

#include "ulvane/scattering/layerinfo/abc_layered_functor_h.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/layerinfo/rebuild_layerinfo.h"

namespace ulvane::scattering::reflectivity {

template <class F, class R>
abc_layered_functor_h<F, R>::abc_layered_functor_h(multilayer_t multilayer, source_t source)
    : m_multilayer(std::move(multilayer)), m_source(std::move(source)) {
    rebuild_layerinfo();
}

template <class F, class R>
abc_layered_functor_h<F, R>::~abc_layered_functor_h() = default;

template <class F, class R>
void abc_layered_functor_h<F, R>::rebuild_layerinfo() {
    m_record_variables.forget();
    m_inputs.forget();
    m_over_record_limit = false;
    if (m_multilayer.empty()) {
        m_layers.clear();
        m_flattening_counts.clear();
        return;
    }
    m_over_record_limit = !rebuild_within_record_limit(m_multilayer, m_layers).empty();
    if (m_over_record_limit) m_layers.clear();
    m_flattening_counts = flattening_counts(m_multilayer);
}

template <class F, class R>
void abc_layered_functor_h<F, R>::require_flattened() {
    // A count may have changed, or come down below the limit, without an event (a silent write of
    // a setting, or a setting that a material reads without listing it).
    const bool setting_written = m_setting_writes.moved();
    if (m_over_record_limit || (setting_written && flattening_counts(m_multilayer) != m_flattening_counts)) {
        m_record_variables.forget();
        m_inputs.forget();
        try {
            reflectivity::rebuild_layerinfo(m_multilayer, m_layers);
        } catch (...) {
            // Tried again by the next evaluation.
            m_setting_writes.forget();
            throw;
        }
        m_flattening_counts = flattening_counts(m_multilayer);
        m_over_record_limit = false;
    }
    if (m_inputs.current()) return;
    // Marked before the inputs are listed or stamped: a refresh follows before the records are read.
    m_dirty = true;
    if (m_inputs.known()) {
        m_inputs.made_now();
        return;
    }
    m_inputs.start();
    record_inputs([this](core::parameter_t& p) { m_inputs.add(p); });
}

template <class F, class R>
void abc_layered_functor_h<F, R>::require_records() {
    require_flattened();
    require_two_layer_records(m_layers.size());
}

template <class F, class R>
std::size_t abc_layered_functor_h<F, R>::checked_record_index(int index) {
    require_flattened();
    return checked_layer_index(index, m_layers.size());
}

template <class F, class R>
void abc_layered_functor_h<F, R>::prepare_records() {
    require_records();
    if (!m_dirty) return;
    refresh_layerinfo(m_layers, m_source);
    m_dirty = false;
}

template <class F, class R>
void abc_layered_functor_h<F, R>::on_state_changed() {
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
void abc_layered_functor_h<F, R>::record_inputs(const std::function<void(core::parameter_t&)>& add) {
    for (R& record : m_layers) record.visit_parameters(add, true);
    m_source.visit_parameters(add, true);
}

// A record's potential reads its material and the source, whose wavelength may be a functor of
// variables of its own.
template <class F, class R>
core::functor::member_variables& abc_layered_functor_h<F, R>::record_variables() {
    if (m_record_variables.known()) return m_record_variables;
    m_record_variables.collect(m_layers.size(), [this](std::size_t j, const auto& add) {
        m_layers[j].visit_variables(add, true);
        m_source.visit_variables(add, true);
    });
    return m_record_variables;
}

// Only a visit of all variables replaces any. The records are copies made from the sample, so a
// replacement of a cell they read is made whole by a rebuild; one that reaches no cell of theirs
// (the Q functor's variable) leaves them as they are.
template <class F, class R>
void abc_layered_functor_h<F, R>::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    const bool records_replaced = all && record_variables().replaced_by(visitor);
    core::functor::abc_functor_h<F>::visit_variables(std::move(visitor), all);
    if (!records_replaced) return;
    rebuild_layerinfo();
    m_dirty = true;
}

template <class F, class R>
void abc_layered_functor_h<F, R>::on_value_changed() {
    core::functor::abc_functor_h<F>::on_value_changed();
    m_dirty = true;
}

}  // namespace ulvane::scattering::reflectivity
