#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/entities/handle_record.h"
#include "ulvane/core/entities/ulvane_exc.h"

// What an entity handle type H over the interface I defines in its .cpp, expanded at global
// scope with qualified names:
// - the instantiations of its bases: `bases` is ENTITY (dispatcher and entity) or CONSTRAINED
//   (those and the constrained entity), matching the extern declarations of H's header;
// - `clone`, a handle on a wired clone of the implementation: `empty` is ALLOW (an empty handle
//   clones to an empty handle) or REFUSE (it throws the missing-implementation error);
// - its handle record, `save` and `load` (declared in ulvane::core::serialization), the load
//   binding the loaded entity as every entity handle's load does.
#define ULVANE_HANDLE_DEFINITIONS(H, I, bases, empty, save, load)                                              \
    ULVANE_HANDLE_BASES_##bases(I) H* H::clone() const {                                                       \
        ULVANE_HANDLE_CLONE_##empty return new H(::ulvane::core::deep_copy, *this);                            \
    }                                                                                                          \
    void ulvane::core::serialization::save(output_archive_t& ar, const H& handle) { save_handle(ar, handle); } \
    void ulvane::core::serialization::load(input_archive_t& ar, H& handle) { load_entity_handle(ar, handle); }

#define ULVANE_HANDLE_BASES_ENTITY(I)                                      \
    template class ::ulvane::core::event_dispatcher_t<I, std::shared_ptr>; \
    template class ::ulvane::core::entity_t<I>;
#define ULVANE_HANDLE_BASES_CONSTRAINED(I) \
    ULVANE_HANDLE_BASES_ENTITY(I)          \
    template class ::ulvane::core::constrained_entity_t<I>;

#define ULVANE_HANDLE_CLONE_ALLOW
#define ULVANE_HANDLE_CLONE_REFUSE \
    if (empty()) ::ulvane::core::throw_object_impl_exc(__FILE__, "clone", __LINE__);
