#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ulvane/core/entities/handle_list_h.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/scattering/layer/abc_layerstack_i.h"
#include "ulvane/scattering/layer/layer_index_error.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/layer/layerstack_t.h"

namespace ulvane::scattering::layer {

// A layer stack over an int repetition setting. Every change of the list dispatches 100; the
// stack follows each distinct layer of its list once, and stops following a layer when its last
// position leaves the list.
template <class S>
class layerstack_h : public core::entities::handle_list_h<abc_layerstack_i, layerstack_h<S>, layer_t> {
    using edits = core::entities::handle_list_h<abc_layerstack_i, layerstack_h<S>, layer_t>;

public:
    using entity_interface_type = abc_layerstack_i::entity_interface_type;

    // The registry's default instance: no repetition setting, no layers; left to `load`.
    layerstack_h() = default;
    // Takes the handles over as they are: shared layers stay shared.
    layerstack_h(core::setting_t repetitions, std::vector<layer_t> layers);
    // Shares the repetition setting; every layer cloned (an empty one stays empty), so a layer that
    // occurs twice becomes two independent clones.
    layerstack_h(const layerstack_h& other);
    layerstack_h& operator=(const layerstack_h&) = delete;
    ~layerstack_h() override;

    layerstack_h* clone() const override;
    // An index equal to the size appends.
    void insert(std::uint64_t index, layer_t layer) override { this->insert_at(index, std::move(layer)); }
    layer_t get_layer(std::uint64_t index) const override { return this->at(index); }
    // std::bad_variant_access when the repetition setting does not hold an int.
    double get_thickness() const override;
    double get_min_thickness() const override;
    // The count is read again before every pass; a count of 0 or below visits nothing, and so
    // does a stack of no layer after reading it once.
    void visit_layers(layer_visitor_t visitor) const override;
    int get_repetitions() const override { return m_repetitions.get_int_value(); }

private:
    core::setting_t m_repetitions;
    std::vector<layer_t> m_layers;

public:
    // The repetition setting shared by a copy, every layer cloned (a layer held twice becomes two
    // clones). The settings visit is the base's, then the repetition setting; the children are the
    // layers in list order; the record is the abc_layerstack_i part, the repetition setting, then
    // the layers as a counted list.
    using self = layerstack_h;
    using members = core::member_list<core::member<&self::m_repetitions>, core::member<&self::m_layers>>;
    // The edits (add, insert, replace, remove, clear): empty handles may enter, a position the
    // list does not have is the layer index error, and clear removes every layer (empty handles
    // included) and every subscription to them.
    static constexpr auto edited_list = &self::m_layers;
    static constexpr const char* empty_entry_message = nullptr;
    static constexpr bool clear_releases = true;
    [[noreturn]] static void index_error() { throw_layer_index_error(); }
};

}  // namespace ulvane::scattering::layer

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::layer::layerstack_h<ulvane::scattering::layerstack_t>,
    ulvane::scattering::layer::abc_layerstack_i>;
extern template class ulvane::scattering::layer::layerstack_h<ulvane::scattering::layerstack_t>;
