#include "ulvane/scattering/profile/abc_profile_h.h"

#include <exception>
#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/profile/layerinfo_profile_t.h"
#include "ulvane/scattering/reflectivity/layer_records.h"
#include "ulvane/scattering/reflectivity/rebuild_layerinfo.h"

namespace ulvane::scattering::profile {

namespace sz = core::serialization;

namespace {

// The half-width of an interface's window.
template <class R>
double window(const R& record) {
    return record.m_sigma * 3.0 * 1.41421356237;
}

}  // namespace

template <class F, class R>
abc_profile_h<F, R>::abc_profile_h(core::functor_t<double> depth, multilayer_t multilayer, source_t source)
    : m_depth(std::move(depth)), m_multilayer(std::move(multilayer)), m_source(std::move(source)) {
    rebuild_layerinfo();
}

template <class F, class R>
abc_profile_h<F, R>::abc_profile_h(const abc_profile_h& other) : core::functor::abc_functor_h<F>(other) {
    core::copy_members(*this, other);
    rebuild_layerinfo();
}

template <class F, class R>
abc_profile_h<F, R>::~abc_profile_h() = default;

template <class F, class R>
void abc_profile_h<F, R>::rebuild_layerinfo() {
    if (m_multilayer.empty()) {
        m_layers.clear();
        return;
    }
    reflectivity::rebuild_layerinfo(m_multilayer, m_layers);
}

template <class F, class R>
void abc_profile_h<F, R>::refresh_layerinfo() {
    for (R& record : m_layers) {
        const layer::abc_layer_i& layer = *record.getp();
        record.m_material = material_t(core::deep_copy, layer.get_material());
        record.m_sigma = layer.get_roughness().getp()->get_sigma();
        record.m_thickness = layer.get_thickness();
    }
    m_dirty = false;
}

template <class F, class R>
std::complex<double> abc_profile_h<F, R>::evaluate() {
    const double z = core::operand_value(m_depth);
    reflectivity::require_two_layer_records(m_layers.size());
    if (m_dirty) refresh_layerinfo();
    const std::size_t n = m_layers.size();
    if (z < -window(m_layers[1])) return layer_sld(m_layers[0]);
    double d = 0.0;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const R& record = m_layers[k];
        const double w = window(record);
        const double bottom = d + record.m_thickness;
        if (d - w <= z && z < d + w)
            return interface_sld(z - d, record.m_sigma, layer_sld(record), layer_sld(m_layers[k - 1]));
        if (d + w <= z && z < bottom - window(m_layers[k + 1])) return layer_sld(record);
        d = bottom;
    }
    const R& substrate = m_layers[n - 1];
    const double w = window(substrate);
    if (d - w <= z && z < d + w)
        return interface_sld(z - d, substrate.m_sigma, layer_sld(substrate), layer_sld(m_layers[n - 2]));
    return layer_sld(substrate);
}

template <class F, class R>
void abc_profile_h<F, R>::on_state_changed() {
    core::functor::abc_functor_h<F>::on_state_changed();
    m_dirty = true;
    // A sample that cannot be flattened now keeps the previous records; the error reaches the
    // code that made the change once the event has travelled.
    try {
        rebuild_layerinfo();
    } catch (...) {
        this->hold_back_reaction_error(std::current_exception());
    }
}

template <class F, class R>
void abc_profile_h<F, R>::on_value_changed() {
    core::functor::abc_functor_h<F>::on_value_changed();
    m_dirty = true;
}

template <class F, class R>
void abc_profile_h<F, R>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template <class F, class R>
void abc_profile_h<F, R>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<core::functor::abc_functor_h<F>>(ar, *this);
    sz::save_members(ar, *this);
}

template <class F, class R>
void abc_profile_h<F, R>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<core::functor::abc_functor_h<F>>(ar, *this);
    sz::load_members(ar, *this);
    rebuild_layerinfo();
}

template class abc_profile_h<core::functor_t<std::complex<double>>, layerinfo_profile_t>;

}  // namespace ulvane::scattering::profile
