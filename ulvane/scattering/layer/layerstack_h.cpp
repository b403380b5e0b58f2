#include "ulvane/scattering/layer/layerstack_h.h"

#include <algorithm>
#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::scattering::layer {

namespace sz = core::serialization;

template <class S>
layerstack_h<S>::layerstack_h(core::setting_t repetitions, std::vector<layer_t> layers)
    : m_repetitions(std::move(repetitions)), m_layers(std::move(layers)) {}

template <class S>
layerstack_h<S>::layerstack_h(const layerstack_h& other) : edits(other) {
    core::copy_members(*this, other);
}

template <class S>
layerstack_h<S>::~layerstack_h() = default;

template <class S>
layerstack_h<S>* layerstack_h<S>::clone() const {
    return new layerstack_h(*this);
}

template <class S>
double layerstack_h<S>::get_thickness() const {
    double sum = 0.0;
    for (const layer_t& layer : m_layers) sum += layer.getp()->get_thickness();
    return sum * static_cast<double>(m_repetitions.get_int_value());
}

template <class S>
double layerstack_h<S>::get_min_thickness() const {
    if (m_layers.empty()) return 0.0;
    double thinnest = m_layers.front().getp()->get_thickness();
    for (const layer_t& layer : m_layers) thinnest = std::min(thinnest, layer.getp()->get_thickness());
    return thinnest;
}

template <class S>
void layerstack_h<S>::visit_layers(layer_visitor_t visitor) const {
    for (int pass = 0; pass < m_repetitions.get_int_value(); ++pass)
        for (const layer_t& layer : m_layers) layer.visit_layers(visitor);
}

template <class S>
void layerstack_h<S>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    abc_layerstack_i::visit_settings(visitor, depth);
    core::visit_member_settings(*this, visitor, depth);
}

template <class S>
void layerstack_h<S>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template <class S>
void layerstack_h<S>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_layerstack_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class S>
void layerstack_h<S>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_layerstack_i>(ar, *this);
    sz::load_members(ar, *this);
}

template class layerstack_h<layerstack_t>;

}  // namespace ulvane::scattering::layer
