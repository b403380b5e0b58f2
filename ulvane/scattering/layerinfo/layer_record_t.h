#pragma once

#include <memory>
#include <utility>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layer/layer_t.h"

namespace ulvane::scattering::reflectivity {

// A calculator's record of one layer or slice: a layer handle around a layer made by a layer
// visit (never the sample's own layer), with the caches of the record kind (Cache, a plain
// aggregate whose default is the state after construction) beside it. The caches are never
// copied: a copy shares the layer, a move takes it over, a clone wraps a clone of it, and each
// starts with fresh caches; a move assignment moves only the layer and keeps the target's caches.
// The caches go before the layer when a record is destroyed.
template <class Derived, class Cache>
class layer_record_t : public core::constrained_entity_t<layer::abc_layer_i>, public Cache {
public:
    using layer_handle_t = core::constrained_entity_t<layer::abc_layer_i>;

    layer_record_t() = default;
    // Takes over a new layer and wires it.
    explicit layer_record_t(std::unique_ptr<layer::abc_layer_i> layer) : layer_handle_t(std::move(layer)) {}
    layer_record_t(const layer_record_t& other) : layer_handle_t(other), Cache() {}
    layer_record_t(layer_record_t&& other) noexcept : layer_handle_t(std::move(other)), Cache() {}
    layer_record_t& operator=(const layer_record_t& other) {
        layer_handle_t::operator=(other);
        return *this;
    }
    layer_record_t& operator=(layer_record_t&& other) noexcept {
        layer_handle_t::operator=(std::move(other));
        return *this;
    }
    ~layer_record_t() override = default;

    // A new record of kind Derived around a wired clone of the layer (empty for an empty record).
    layer_record_t* clone() const override {
        return new Derived(m_impl ? std::unique_ptr<layer::abc_layer_i>(m_impl->clone())
                                  : std::unique_ptr<layer::abc_layer_i>());
    }
};

}  // namespace ulvane::scattering::reflectivity
