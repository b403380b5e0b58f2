/*
 * Implements a repeated list of layers: its thickness, its thinnest layer and the visit that
 * unrolls the repetitions. The list edits come from the handle_list_h base, which reaches the
 * vector through edited_list. Thickness and visit both depend on the repetition setting holding an
 * int, while the thinnest layer does not.
 */
#include "ulvane/scattering/layer/layerstack_h.h"

#include <algorithm>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::scattering::layer {

template <class S>
layerstack_h<S>::layerstack_h(core::setting_t repetitions, std::vector<layer_t> layers)
    : m_repetitions(std::move(repetitions)), m_layers(std::move(layers)) {}

template <class S>
layerstack_h<S>::layerstack_h(const layerstack_h& other) : edits(other) {
    // Both members start out default-constructed and are filled here by the rules of the member
    // list.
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
    // Layers of 10 and 20 repeated 3 times give 90. The setting is read even when the list is
    // empty.
    return sum * static_cast<double>(m_repetitions.get_int_value());
}

template <class S>
double layerstack_h<S>::get_min_thickness() const {
    // Calling front() on an empty vector is undefined, so this return has to come first.
    if (m_layers.empty()) return 0.0;
    double thinnest = m_layers.front().getp()->get_thickness();
    for (const layer_t& layer : m_layers) thinnest = std::min(thinnest, layer.getp()->get_thickness());
    return thinnest;
}

// The visitor is passed on by copy because the next layer needs it again; two ungraded layers
// repeated three times hand it six layers.
template <class S>
void layerstack_h<S>::visit_layers(layer_visitor_t visitor) const {
    // The count is read (and checked) before the first pass even when there is nothing to repeat,
    // and a stack of no layer stops there, however often it repeats.
    for (int pass = 0; pass < m_repetitions.get_int_value() && !m_layers.empty(); ++pass)
        for (const layer_t& layer : m_layers) layer.visit_layers(visitor);
}

template class layerstack_h<layerstack_t>;

}  // namespace ulvane::scattering::layer

template class ulvane::core::member_handler_h<ulvane::scattering::layer::layerstack_h<ulvane::scattering::layerstack_t>,
                                              ulvane::scattering::layer::abc_layerstack_i>;
