#include "ulvane/scattering/reftrans/abc_reftrans_h.h"

#include <exception>
#include <utility>
#include <variant>

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/layer_records.h"
#include "ulvane/scattering/reflectivity/rebuild_layerinfo.h"

namespace ulvane::scattering::reftrans {

template <class F, class R>
abc_reftrans_h<F, R>::abc_reftrans_h(core::functor_t<double> k, multilayer_t multilayer, core::setting_t layer_index,
                                     source_t source)
    : m_k(std::move(k)), m_multilayer(std::move(multilayer)), m_layer_index(std::move(layer_index)),
      m_source(std::move(source)) {
    rebuild_layerinfo();
}

template <class F, class R>
abc_reftrans_h<F, R>::abc_reftrans_h(const abc_reftrans_h& other) : core::functor::abc_functor_h<F>(other) {
    core::copy_members(*this, other);
    rebuild_layerinfo();
}

template <class F, class R>
abc_reftrans_h<F, R>::~abc_reftrans_h() = default;

template <class F, class R>
void abc_reftrans_h<F, R>::rebuild_layerinfo() {
    if (m_multilayer.empty()) {
        m_layers.clear();
        return;
    }
    reflectivity::rebuild_layerinfo(m_multilayer, m_layers);
}

template <class F, class R>
double abc_reftrans_h<F, R>::wave_number() const {
    return reflectivity::floored_magnitude(core::operand_value(m_k));
}

template <class F, class R>
void abc_reftrans_h<F, R>::prepare_records() {
    reflectivity::require_two_layer_records(m_layers.size());
    if (!m_dirty) return;
    reflectivity::refresh_layerinfo(m_layers, m_source);
    m_dirty = false;
}

template <class F, class R>
int abc_reftrans_h<F, R>::layer_index() const {
    return std::get<int>(m_layer_index.getp()->get_value());
}

template <class F, class R>
void abc_reftrans_h<F, R>::on_state_changed() {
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
void abc_reftrans_h<F, R>::on_value_changed() {
    core::functor::abc_functor_h<F>::on_value_changed();
    m_dirty = true;
}

template <class F, class R>
void abc_reftrans_h<F, R>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    core::functor::abc_functor_h<F>::visit_settings(visitor, depth);
    core::visit_member_settings(*this, visitor, depth);
}

template <class F, class R>
void abc_reftrans_h<F, R>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
    for (R& record : m_layers)
        if (!record.empty()) record.visit_entities(visitor, depth);
}

template <class F, class R>
void abc_reftrans_h<F, R>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    core::serialization::save_base_part<core::functor::abc_functor_h<F>>(ar, *this);
    core::serialization::save_members(ar, *this);
}

template <class F, class R>
void abc_reftrans_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    core::serialization::load_base_part<core::functor::abc_functor_h<F>>(ar, *this);
    core::serialization::load_members(ar, *this);
    rebuild_layerinfo();
}

template class abc_reftrans_h<core::functor_t<std::complex<double>>, reflectivity::layerinfo_matrix_t>;
template class abc_reftrans_h<core::functor_t<std::complex<double>>, reflectivity::layerinfo_pm_t>;

}  // namespace ulvane::scattering::reftrans
