/*
 * Keeps class registrations in process-wide singletons: the four maps of Handlers, and beside them
 * a set of type hashes marking the factories that return an event_dispatcher_i address.
 */
#include "ulvane/core/serialization/handlers.h"

#include <unordered_set>

#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::serialization {

namespace {

struct loadable_types {
    std::unordered_set<std::size_t> hashes;
};

}  // namespace

Handlers& handlers() { return cereal::detail::StaticObject<Handlers>::getInstance(); }

void register_class(const char* name, const std::type_info& type, std::function<void*()> factory, bool loadable) {
    Handlers& registry = handlers();
    const std::size_t hash = std::type_index(type).hash_code();
    registry.nameToHash.emplace(name, hash);
    registry.hashToName.emplace(hash, name);
    registry.typeNameToName.emplace(type.name(), name);
    registry.hashToFactory.emplace(hash, std::move(factory));
    // A hash is added but not taken out: registering the same type again with loadable false
    // leaves it marked, just as emplace keeps the first map entries.
    if (loadable) cereal::detail::StaticObject<loadable_types>::getInstance().hashes.insert(hash);
}

bool is_loadable(std::size_t hash) {
    return cereal::detail::StaticObject<loadable_types>::getInstance().hashes.contains(hash);
}

}  // namespace ulvane::core::serialization
