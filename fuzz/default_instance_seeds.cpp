/*
 * Builds one archive seed from a default instance of each listed class except "variable", then one
 * from the empty handle of each kind. A class whose save ends in "not implemented" goes into the
 * unsaved list instead; other failures reach the caller as exceptions.
 */
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/serialization/registered_names.h"
#include "fuzz/archive_seeds.h"
#include "ulvane/core/serialization/handlers.h"

namespace archive_seeds {

default_instances_t default_instances() {
    default_instances_t out;
    const Handlers& registry = ulvane::core::serialization::handlers();
    for (const auto& family : registered_names::families)
        for (const std::string_view listed : family.names) {
            const std::string class_name(listed);
            // The variable is written by value, never through its registered name.
            if (class_name == "variable") continue;
            const auto hash = registry.nameToHash.find(class_name);
            if (hash == registry.nameToHash.end()) throw std::runtime_error("not registered: " + class_name);
            auto* created =
                static_cast<ulvane::core::entities::event_dispatcher_i*>(registry.hashToFactory.at(hash->second)());
            const bool held = handle_kinds::in_its_handle(created, [&]<class H>(H& made) {
                try {
                    out.seeds.push_back(seed("default_" + class_name, made));
                } catch (const std::exception& error) {
                    // seed() puts the seed's name in front of the original message, so only the
                    // end of the text can be matched here.
                    if (!std::string_view(error.what()).ends_with("not implemented")) throw;
                    out.unsaved.push_back(class_name);
                }
            });
            if (!held) throw std::runtime_error(class_name + " implements no handle's interface");
        }
    // The kind's index keeps these names distinct, as in "empty_0", and returning false lets the
    // walk go on to the next kind.
    handle_kinds::all::any_of([&]<class H>() {
        out.seeds.push_back(seed("empty_" + std::to_string(handle_kinds::all::index_of(typeid(H))), H()));
        return false;
    });
    return out;
}

}  // namespace archive_seeds
