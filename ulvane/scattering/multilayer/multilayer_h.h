#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/layer/layerstack_t.h"
#include "ulvane/scattering/multilayer/abc_multilayer_i.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"

namespace ulvane::scattering::multilayer {

// A multilayer. Every structural change dispatches 100; it follows each distinct part (the top
// medium, the substrate and each stack) once, and stops following a part when the part's last
// place in the sample has been given up, so that a part held twice stays followed while one copy
// remains.
template <class M>
class multilayer_h : public abc_multilayer_i {
public:
    using typename abc_multilayer_i::entity_interface_type;

    // The registry's default instance: empty top medium and substrate, no stacks.
    multilayer_h() = default;
    // Takes the handles over as they are: shared parts stay shared.
    multilayer_h(layer_t top, std::vector<layerstack_t> stacks, layer_t substrate);
    // Top medium, substrate and every stack cloned (empty handles stay empty).
    multilayer_h(const multilayer_h& other);
    multilayer_h& operator=(const multilayer_h&) = delete;
    ~multilayer_h() override;

    multilayer_h* clone() const override;
    void add(layerstack_t stack) override;
    // An index equal to the size appends.
    void insert(std::uint64_t index, layerstack_t stack) override;
    layerstack_t get_layerstack(std::uint64_t index) const override;
    layer_t get_top_layer() const override { return m_top; }
    layer_t get_substrate() const override { return m_substrate; }
    void replace(std::uint64_t index, layerstack_t stack) override;
    // An empty argument leaves the sample without a top medium (or substrate) until the next one.
    void set_top_layer(layer_t layer) override;
    void set_substrate(layer_t layer) override;
    void remove(std::uint64_t index) override;
    // Removes every stack (empty handles included) and the subscriptions to them; the top medium
    // and the substrate stay.
    void clear() override;
    // Index 0 (the last index for move_down) changes nothing and dispatches nothing.
    void move_up(std::uint64_t index) override;
    void move_down(std::uint64_t index) override;
    std::uint64_t get_size() const override { return m_stacks.size(); }
    double get_thickness() const override;
    double get_min_thickness() const override;
    // Every stack must be set.
    void visit_stack_layers(layer::layer_visitor_t visitor) const override;
    void visit_substrate(layer::layer_visitor_t visitor) const override;
    void visit_top_layer(layer::layer_visitor_t visitor) const override;
    // The top medium, every stack in index order, the substrate.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The abc_multilayer_i part, the top medium, the substrate, the u64 count, each stack.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    void check_position(std::uint64_t index) const;
    // Stops following the part with this identity unless the sample still holds it.
    void release(std::uint64_t identity);
    void replace_medium(layer_t& medium, layer_t layer);
    // Exchanges the stacks at k - 1 and k.
    void exchange_with_upper(std::uint64_t k);

    layer_t m_top;
    layer_t m_substrate;
    std::vector<layerstack_t> m_stacks;

public:
    // The media and every stack cloned by a copy, the stacks written as a counted list after the
    // media; the child visit, written by hand, puts the stacks between the two media.
    using self = multilayer_h;
    using members =
        core::member_list<core::member<&self::m_top>, core::member<&self::m_substrate>, core::member<&self::m_stacks>>;
};

}  // namespace ulvane::scattering::multilayer

extern template class ulvane::scattering::multilayer::multilayer_h<ulvane::scattering::multilayer_t>;
