#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// Named pointer records: a shared pointer to an implementation of a registered class, written
// as a u32 id (top bit at the first occurrence, 0 for null) followed, at the first occurrence
// only, by the registered name, the class version and the object's own fields. The object's
// interface I provides `save(output_archive_t&, std::uint32_t) const` and
// `load(input_archive_t&, std::uint32_t)`.
namespace ulvane::core::serialization {

// The registered name of an object's dynamic class, or the error naming its platform type.
const std::string& registered_name_of(const std::type_info& dynamic_type);

// Creates a default instance of a registered name as an event_dispatcher_i; throws when the
// name is unknown or not creatable through a pointer record.
std::unique_ptr<entities::event_dispatcher_i> create_registered(const std::string& name, std::size_t& type_hash);

[[noreturn]] void throw_wrong_interface(const std::string& name, const std::type_info& expected);

// A default instance of a registered name as its interface I; throws as create_registered does,
// and when the class does not implement I.
template <class I>
std::shared_ptr<I> create_registered_as(const std::string& name, std::size_t& type_hash) {
    auto created = create_registered(name, type_hash);
    I* object = dynamic_cast<I*>(created.get());
    if (!object) throw_wrong_interface(name, typeid(I));
    created.release();
    return std::shared_ptr<I>(object);
}

template <class I>
void save_named_pointer(output_archive_t& ar, const std::shared_ptr<I>& pointer) {
    const std::uint32_t id = ar.registerSharedPointer(pointer);
    save_value(ar, id);
    if (!(id & first_occurrence_bit)) return;
    const std::type_info& dynamic_type = typeid(*pointer);
    save_string(ar, registered_name_of(dynamic_type));
    const std::uint32_t version = ar.class_version(std::type_index(dynamic_type).hash_code(), 0);
    pointer->save(ar, version);
}

template <class I>
void load_named_pointer(input_archive_t& ar, std::shared_ptr<I>& destination) {
    const auto id = load_value<std::uint32_t>(ar);
    if (!(id & first_occurrence_bit)) {
        destination = std::static_pointer_cast<I>(ar.recorded_pointer(id, typeid(I)));
        return;
    }
    std::string name;
    load_string(ar, name);
    std::size_t hash = 0;
    std::shared_ptr<I> loaded = create_registered_as<I>(name, hash);
    // Recorded before the fields are read, so a reference back to this id resolves to it.
    ar.record_pointer(id, loaded, typeid(I));
    {
        const input_archive_t::fields_guard reading(ar, loaded.get());
        loaded->load(ar, ar.class_version(hash));
    }
    destination = std::move(loaded);
}

}  // namespace ulvane::core::serialization
