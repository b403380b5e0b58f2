/*
 * Resolves classes for pointer records through the handler registry, in both directions. Saving
 * turns an object's dynamic type into its registered name; loading turns that name into a type
 * hash, and the hash into a factory. The header's templates do the interface cast and the
 * recording.
 */
#include "ulvane/core/entities/named_pointer.h"

namespace ulvane::core::serialization {

namespace {

[[noreturn]] void throw_not_found(const std::string& what) {
    throw std::runtime_error("serializing failed: type has not been found for " + what);
}

}  // namespace

const std::string& registered_name_of(const std::type_info& dynamic_type) {
    const Handlers& registry = handlers();
    // An empty name counts as a miss here, so the search goes on to the platform type name before
    // it fails.
    const auto by_hash = registry.hashToName.find(std::type_index(dynamic_type).hash_code());
    if (by_hash != registry.hashToName.end() && !by_hash->second.empty()) return by_hash->second;
    const auto by_name = registry.typeNameToName.find(dynamic_type.name());
    if (by_name != registry.typeNameToName.end() && !by_name->second.empty()) return by_name->second;
    throw_not_found(readable_type_name(dynamic_type));
}

std::unique_ptr<entities::event_dispatcher_i> create_registered(const std::string& name, std::size_t& type_hash) {
    const Handlers& registry = handlers();
    const auto hash = registry.nameToHash.find(name);
    if (hash == registry.nameToHash.end()) throw_not_found(name);
    const auto factory = registry.hashToFactory.find(hash->second);
    if (factory == registry.hashToFactory.end() || !factory->second) throw_not_found(name);
    // Checked before the factory runs and `type_hash` is written, so a refused class leaves no
    // instance behind.
    if (!is_loadable(hash->second))
        throw std::runtime_error("serializing failed: class \"" + name +
                                 "\" cannot be loaded through a pointer record");
    type_hash = hash->second;
    // The caller owns the instance at once; if its cast to the wanted interface fails, unwinding
    // deletes it.
    return std::unique_ptr<entities::event_dispatcher_i>(static_cast<entities::event_dispatcher_i*>(factory->second()));
}

void throw_wrong_interface(const std::string& name, const std::type_info& expected) {
    throw std::runtime_error("serializing failed: class \"" + name + "\" is not a " + readable_type_name(expected));
}

}  // namespace ulvane::core::serialization
