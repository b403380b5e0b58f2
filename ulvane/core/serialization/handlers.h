#pragma once

#include <cereal/details/static_object.hpp>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/serialization/class_versions.h"

// The process-wide class registry: registered name <-> type hash, platform type name ->
// registered name, and type hash -> factory of a default-constructed instance. Filled at
// start-up, only read afterwards (saves and loads on several threads need no lock).
struct Handlers {
    std::unordered_map<std::string, std::size_t> nameToHash;
    std::unordered_map<std::size_t, std::string> hashToName;
    std::unordered_map<std::string, std::string> typeNameToName;
    std::unordered_map<std::size_t, std::function<void*()>> hashToFactory;
};

namespace ulvane::core::serialization {

// The registered name of a class; specialised once per registered class.
template <class T>
struct registered_name;

// Registers one class; the first registration of each key wins. `loadable` marks classes that
// can be created through a named pointer record: their factory returns the address of the
// object's event_dispatcher_i part.
void register_class(const char* name, const std::type_info& type, std::function<void*()> factory, bool loadable);

// Type hashes whose factory result is an event_dispatcher_i (everything but value types).
bool is_loadable(std::size_t type_hash);

Handlers& handlers();

}  // namespace ulvane::core::serialization

namespace cereal::detail {

template <class T>
struct Handler {
    static const char* registerHandler();
    static const char* const name;
};

template <class T>
const char* Handler<T>::registerHandler() {
    using ulvane::core::entities::event_dispatcher_i;
    constexpr bool loadable = std::is_base_of_v<event_dispatcher_i, T>;
    const char* name = ulvane::core::serialization::registered_name<T>::value;
    ulvane::core::serialization::register_class(
        name, typeid(T),
        [] {
            if constexpr (loadable)
                return static_cast<void*>(static_cast<event_dispatcher_i*>(new T));
            else
                return static_cast<void*>(new T);
        },
        loadable);
    return name;
}

}  // namespace cereal::detail

// Rows of a class table X(type, name): the registered-name specialisation of a row (expanded
// inside namespace ulvane::core::serialization) and its registration at start-up (class version,
// then the registry entry).
#define ULVANE_REGISTERED_NAME_ROW(type, name)     \
    template <>                                    \
    struct registered_name<type> {                 \
        static constexpr const char* value = name; \
    };
#define ULVANE_REGISTER_CLASS_ROW(type, name)                                                                   \
    ::ulvane::core::serialization::register_class_version(::ulvane::core::serialization::type_hash<type>(),    \
                                                          ::ulvane::core::serialization::class_version_of<type>::value); \
    ::cereal::detail::Handler<type>::registerHandler();

// A class family of the entity model over a table TABLE(X) of rows X(type, name): the registered
// names, and the definition of the family's registration function (declared in
// ulvane::core::entities), which registers the classes in table order and then the version of the
// family's handle type. Expanded at global scope.
#define ULVANE_ENTITY_CLASS_FAMILY(TABLE, register_function, handle)                                                  \
    namespace ulvane::core::serialization {                                                                           \
    TABLE(ULVANE_REGISTERED_NAME_ROW)                                                                                 \
    }                                                                                                                 \
    void ulvane::core::entities::register_function() {                                                                \
        TABLE(ULVANE_REGISTER_CLASS_ROW)                                                                              \
        ::ulvane::core::serialization::register_class_version(::ulvane::core::serialization::type_hash<handle>(), 0); \
    }
