/*
 * Implements the layered sample on top of a generic list of stack handles. The base class does the
 * list edits and calls back here for the index error and for whether a part is still held; this
 * code adds moves, thickness queries and visits. Moves check the index first and dispatch only
 * after the order has changed.
 */
#include "ulvane/scattering/multilayer/multilayer_h.h"

#include <algorithm>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/member_sequence.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::multilayer {

namespace ent = core::entities;

namespace {

class multilayer_index_exc : public ulvane_exc {
public:
    multilayer_index_exc() : ulvane_exc("Wrong multilayer index") {}
};

const multilayer_index_exc index_error;

// Throws a copy of the ulvane_exc part, so handlers see ulvane_exc and not the local type.
[[noreturn]] void throw_index_error() { throw ulvane_exc(index_error); }

}  // namespace

template <class M>
multilayer_h<M>::multilayer_h(layer_t top, std::vector<layerstack_t> stacks, layer_t substrate)
    : m_top(std::move(top)), m_substrate(std::move(substrate)), m_stacks(std::move(stacks)) {}

template <class M>
multilayer_h<M>::multilayer_h(const multilayer_h& other) : edits(other) {
    // The members start out empty and are filled here with clones, so the copy shares no part with
    // the original.
    core::copy_members(*this, other);
}

template <class M>
multilayer_h<M>::~multilayer_h() = default;

template <class M>
multilayer_h<M>* multilayer_h<M>::clone() const {
    return new multilayer_h(*this);
}

template <class M>
void multilayer_h<M>::index_error() {
    // Inside the class the name index_error means this function and hides the exception object,
    // which is therefore reached through the free function.
    throw_index_error();
}

template <class M>
bool multilayer_h<M>::still_holds(std::uint64_t identity) const {
    // Both media are searched along with the stacks, because one layer may serve as top medium and
    // substrate at once; giving up one place must not end the subscription the other still needs.
    const layer_t media[] = {m_top, m_substrate};
    return ent::holds_identity(media, identity) || ent::holds_identity(m_stacks, identity);
}

template <class M>
void multilayer_h<M>::exchange_with_upper(std::uint64_t k) {
    // Needs 1 <= k < size, which both callers ensure; k = 0 would wrap around in k - 1.
    std::swap(m_stacks[k - 1], m_stacks[k]);
    this->dispatch_state_changed();
}

template <class M>
void multilayer_h<M>::move_up(std::uint64_t index) {
    this->check_index(index);
    if (index > 0) exchange_with_upper(index);
}

template <class M>
void multilayer_h<M>::move_down(std::uint64_t index) {
    this->check_index(index);
    // The stack below is the one that moves up: with three stacks, move_down(1) exchanges 1 and 2,
    // just as move_up(2) does, and move_down(2) leaves the list alone.
    if (index + 1 < m_stacks.size()) exchange_with_upper(index + 1);
}

template <class M>
double multilayer_h<M>::get_thickness() const {
    double sum = 0.0;
    for (const layerstack_t& stack : m_stacks) sum += stack.getp()->get_thickness();
    return sum;
}

template <class M>
double multilayer_h<M>::get_min_thickness() const {
    // front() on an empty vector is undefined, so the case without stacks must return first.
    if (m_stacks.empty()) return 0.0;
    double thinnest = m_stacks.front().getp()->get_min_thickness();
    for (const layerstack_t& stack : m_stacks) thinnest = std::min(thinnest, stack.getp()->get_min_thickness());
    return thinnest;
}

template <class M>
void multilayer_h<M>::visit_stack_layers(layer::layer_visitor_t visitor) const {
    // The visitor is passed on without a move, because the next stack needs it too.
    for (const layerstack_t& stack : m_stacks) stack.getp()->visit_layers(visitor);
}

template <class M>
void multilayer_h<M>::visit_substrate(layer::layer_visitor_t visitor) const {
    m_substrate.visit_layers(std::move(visitor));
}

template <class M>
void multilayer_h<M>::visit_top_layer(layer::layer_visitor_t visitor) const {
    m_top.visit_layers(std::move(visitor));
}

template <class M>
void multilayer_h<M>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    m_top.visit_entities(visitor, depth);
    core::visit_handles(m_stacks, visitor, depth);
    m_substrate.visit_entities(visitor, depth);
}

template class multilayer_h<multilayer_t>;

}  // namespace ulvane::scattering::multilayer

template class ulvane::core::member_handler_h<
    ulvane::scattering::multilayer::multilayer_h<ulvane::scattering::multilayer_t>,
    ulvane::scattering::multilayer::abc_multilayer_i>;
