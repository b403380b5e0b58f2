#pragma once

#include <cereal/details/static_object.hpp>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "ulvane/core/serialization/archive.h"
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

namespace ulvane::core::entities {
class event_dispatcher_i;
}  // namespace ulvane::core::entities

namespace ulvane::core::serialization {

// The registered name of a class; specialised once per registered class.
template <class T>
struct registered_name;

// Classes created through a named pointer record: the entities, whose factory returns the
// address of their event_dispatcher_i part. Value types held directly are not. The dispatcher
// may stay incomplete here: a complete T that derives from it makes it complete.
template <class T>
inline constexpr bool loadable_v = std::is_base_of_v<entities::event_dispatcher_i, T>;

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
    constexpr bool loadable = ulvane::core::serialization::loadable_v<T>;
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
// then the registry entry). A row of a list of versioned types Y(type) registers the class
// version alone: handles, bases and records, which have a version but no registry entry.
#define ULVANE_REGISTERED_NAME_ROW(type, name)     \
    template <>                                    \
    struct registered_name<type> {                 \
        static constexpr const char* value = name; \
    };
#define ULVANE_REGISTER_CLASS_ROW(type, name) \
    ULVANE_REGISTER_VERSION_ROW(type)         \
    ::cereal::detail::Handler<type>::registerHandler();
#define ULVANE_REGISTER_VERSION_ROW(...)                         \
    ::ulvane::core::serialization::register_class_version(       \
        ::ulvane::core::serialization::type_hash<__VA_ARGS__>(), \
        ::ulvane::core::serialization::class_version_of<__VA_ARGS__>::value);

// The empty list of versioned types, and the empty class table of a part of a family that
// registers class versions alone.
#define ULVANE_NO_VERSIONED_TYPES(Y)
#define ULVANE_NO_CLASSES(X)

// A class type with commas, as one argument of a table row.
#define ULVANE_CLASS(...) __VA_ARGS__

// A class family over a table TABLE(X) of rows X(class, registered name) and a list VERSIONED(Y)
// of rows Y(type): the registered names, and the definition of the family's registration
// function `register_function` (its qualified name; declared in a header of the family), which
// registers the classes in table order, then calls the registration function of a part of the
// family that is registered beside its own table, if one is given as a fourth argument, then
// registers the class versions of the listed types. Repeating the call changes nothing.
// Expanded at global scope; rows name their types from there or from ulvane::core::serialization
// (fully qualified names work in both).
#define ULVANE_CLASS_FAMILY(register_function, TABLE, VERSIONED, ...) \
    namespace ulvane::core::serialization {                           \
    TABLE(ULVANE_REGISTERED_NAME_ROW)                                 \
    }                                                                 \
    void register_function() {                                        \
        TABLE(ULVANE_REGISTER_CLASS_ROW)                              \
        __VA_OPT__(__VA_ARGS__();)                                    \
        VERSIONED(ULVANE_REGISTER_VERSION_ROW)                        \
    }
