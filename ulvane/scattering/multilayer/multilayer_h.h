#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ulvane/core/entities/handle_list_h.h"
#include "ulvane/core/entities/member_handler.h"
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
class multilayer_h : public core::entities::handle_list_h<abc_multilayer_i, multilayer_h<M>, layerstack_t> {
    using edits = core::entities::handle_list_h<abc_multilayer_i, multilayer_h<M>, layerstack_t>;

public:
    using entity_interface_type = abc_multilayer_i::entity_interface_type;

    // The registry's default instance: empty top medium and substrate, no stacks.
    multilayer_h() = default;
    // Takes the handles over as they are: shared parts stay shared.
    multilayer_h(layer_t top, std::vector<layerstack_t> stacks, layer_t substrate);
    // Top medium, substrate and every stack cloned (empty handles stay empty).
    multilayer_h(const multilayer_h& other);
    multilayer_h& operator=(const multilayer_h&) = delete;
    ~multilayer_h() override;

    multilayer_h* clone() const override;
    // An index equal to the size appends.
    void insert(std::uint64_t index, layerstack_t stack) override { this->insert_at(index, std::move(stack)); }
    layerstack_t get_layerstack(std::uint64_t index) const override { return this->at(index); }
    layer_t get_top_layer() const override { return m_top; }
    layer_t get_substrate() const override { return m_substrate; }
    // An empty argument leaves the sample without a top medium (or substrate) until the next one.
    void set_top_layer(layer_t layer) override { this->replace_held(m_top, std::move(layer)); }
    void set_substrate(layer_t layer) override { this->replace_held(m_substrate, std::move(layer)); }
    // Index 0 (the last index for move_down) changes nothing and dispatches nothing.
    void move_up(std::uint64_t index) override;
    void move_down(std::uint64_t index) override;
    double get_thickness() const override;
    double get_min_thickness() const override;
    // Every stack must be set.
    void visit_stack_layers(layer::layer_visitor_t visitor) const override;
    void visit_substrate(layer::layer_visitor_t visitor) const override;
    void visit_top_layer(layer::layer_visitor_t visitor) const override;
    // The top medium, every stack in index order, the substrate.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;

private:
    // The two media as well as the stacks.
    bool still_holds(std::uint64_t identity) const override;
    // Exchanges the stacks at k - 1 and k.
    void exchange_with_upper(std::uint64_t k);

    layer_t m_top;
    layer_t m_substrate;
    std::vector<layerstack_t> m_stacks;

public:
    // The media and every stack cloned by a copy; the record is the abc_multilayer_i part, the top
    // medium, the substrate, then the stacks as a counted list. The child visit, written by hand,
    // puts the stacks between the two media.
    using self = multilayer_h;
    using members =
        core::member_list<core::member<&self::m_top>, core::member<&self::m_substrate>, core::member<&self::m_stacks>>;
    // The edits (add, insert, replace, remove, clear): empty handles may enter, a position the
    // list does not have is "Wrong multilayer index", and clear removes every stack (empty handles
    // included) and the subscriptions to them; the top medium and the substrate stay.
    static constexpr auto edited_list = &self::m_stacks;
    static constexpr const char* empty_entry_message = nullptr;
    static constexpr bool clear_releases = true;
    [[noreturn]] static void index_error();
};

}  // namespace ulvane::scattering::multilayer

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::multilayer::multilayer_h<ulvane::scattering::multilayer_t>,
    ulvane::scattering::multilayer::abc_multilayer_i>;
extern template class ulvane::scattering::multilayer::multilayer_h<ulvane::scattering::multilayer_t>;
